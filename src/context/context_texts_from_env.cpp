// Test builds only: each text can be replaced through an environment variable, so that every
// parse failure of build_app_context can be shown.

#include "src/context/context_texts.hpp"

#include <cstdlib>

namespace varnek {
namespace {

std::string_view from_env(const char* name, std::string_view fallback) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : fallback;
}

} // namespace

const ContextTexts& context_texts() {
    static const ContextTexts texts{
        .dev_server_url =
            from_env("VARNEK_TEST_DEV_SERVER_URL", PROGRAM_CONTEXT_TEXTS.dev_server_url),
        .frontend_location =
            from_env("VARNEK_TEST_FRONTEND_LOCATION", PROGRAM_CONTEXT_TEXTS.frontend_location),
        .version = from_env("VARNEK_TEST_VERSION", PROGRAM_CONTEXT_TEXTS.version),
    };
    return texts;
}

} // namespace varnek
