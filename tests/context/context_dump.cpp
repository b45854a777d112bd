// Test support: builds the application context on the context thread, as the launcher does,
// and prints it as JSON on standard output.
//
//   context-dump            the context
//   context-dump --texts    the fixed texts of the context's failure path

#include "platform/base/fatal_unwind.hpp"
#include "platform/os/stream.hpp"
#include "platform/os/thread.hpp"
#include "src/failure/failure.hpp"
#include "src/launcher/context_thread.hpp"
#include "src/launcher/names.hpp"
#include "tests/context/context_json.hpp"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    using namespace varnek;
    // The main thread as the program's entry sets it up, so a fatal failure on it reports and
    // ends alike.
    prepare_standard_streams();
    set_current_thread_name("main");
    nlohmann::ordered_json json;
    if (argc > 1 && std::string_view(argv[1]) == "--texts") {
        json = {{"unexpected_error_text", std::string(UNEXPECTED_ERROR_TEXT)},
                {"backtrace_hint_text", std::string(BACKTRACE_HINT_TEXT)},
                {"context_thread_name", std::string(CONTEXT_THREAD_NAME)},
                {"context_failure_text", std::string(CONTEXT_FAILURE_TEXT)}};
    } else {
        try {
            json = app_context_json(obtain_app_context());
        } catch (const FatalUnwind&) {
            return FATAL_EXIT_STATUS;
        }
    }
    const std::string text = json.dump(2) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
