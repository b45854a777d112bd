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

const ContextTexts& context_texts();

} // namespace varnek
