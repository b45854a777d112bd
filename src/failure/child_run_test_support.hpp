#pragma once

// Runs a piece of code in a forked child with standard error captured, so each case starts with
// the process-wide failure state fresh.

#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace varnek::testing {

struct ChildRun {
    pid_t pid = -1;
    int status = 0;
    std::string standard_error;
};

inline ChildRun run_in_child(const std::function<void()>& body) {
    int fds[2];
    if (::pipe(fds) != 0)
        std::abort();
    ChildRun run;
    run.pid = ::fork();
    if (run.pid == 0) {
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        body();
        ::_exit(0);
    }
    ::close(fds[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        run.standard_error.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    ::waitpid(run.pid, &run.status, 0);
    return run;
}

} // namespace varnek::testing
