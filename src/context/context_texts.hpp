#pragma once

// The three texts that build_app_context parses. The program links the constants; a test build
// links a variant that lets each be replaced, so that every parse failure can be shown.

#include <string_view>

namespace varnek {

struct ContextTexts {
    std::string_view dev_server_url;
    std::string_view frontend_location;
    std::string_view version;
};

// The program's own texts.
inline constexpr ContextTexts PROGRAM_CONTEXT_TEXTS{
    .dev_server_url = "http://localhost:3000/",
    .frontend_location = "c:/varnek-build/varnek-ui",
    .version = "0.1.0",
};

const ContextTexts& context_texts();

} // namespace varnek
