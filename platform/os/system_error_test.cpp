/*
 * Checks the two text forms of a SystemError: the readable "message (os error N)" and the debug
 * "Os { code, kind, message }" with the message quoted and escaped. It also checks that
 * last_system_error reads errno. The expected numbers and messages are the ones these tests
 * require of the platform's error table.
 */
#include "platform/os/system_error.hpp"

#include <cerrno>
#include <gtest/gtest.h>

namespace varnek {
namespace {

TEST(SystemErrorText, ReadableAndDebugForms) {
    const struct {
        int code;
        const char* readable;
        const char* debug;
    } cases[] = {
        {EACCES, "Permission denied (os error 13)",
         R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })"},
        {ENOENT, "No such file or directory (os error 2)",
         R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
        {ENOSPC, "No space left on device (os error 28)",
         R"(Os { code: 28, kind: StorageFull, message: "No space left on device" })"},
        {EAGAIN, "Resource temporarily unavailable (os error 11)",
         R"(Os { code: 11, kind: WouldBlock, message: "Resource temporarily unavailable" })"},
        {ECHILD, "No child processes (os error 10)",
         R"(Os { code: 10, kind: Uncategorized, message: "No child processes" })"},
    };
    for (const auto& c : cases) {
        const SystemError error = system_error_from_code(c.code);
        EXPECT_EQ(os_error_text(error), c.readable);
        EXPECT_EQ(os_error_debug_text(error), c.debug);
    }
}

TEST(SystemErrorText, DebugFormEscapesTheMessage) {
    // Built directly rather than from a code, so the message can hold a quote, a backslash and a
    // line break, each of which the debug form has to escape.
    const SystemError error{5, ErrorKind::Other, "bad \"path\" C:\\x\n"};
    EXPECT_EQ(os_error_debug_text(error),
              R"(Os { code: 5, kind: Other, message: "bad \"path\" C:\\x\n" })");
}

TEST(SystemErrorText, LastErrorReadsErrno) {
    // Set right before the call, since other library calls may overwrite errno.
    errno = EPIPE;
    const SystemError error = last_system_error();
    EXPECT_EQ(error.code, EPIPE);
    EXPECT_EQ(error.kind, ErrorKind::BrokenPipe);
}

} // namespace
} // namespace varnek
