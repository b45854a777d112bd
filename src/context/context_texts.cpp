/*
 * Hands build_app_context the program's own constant texts, unchanged.
 */
#include "src/context/context_texts.hpp"

namespace varnek {

const ContextTexts& context_texts() {
    return PROGRAM_CONTEXT_TEXTS;
}

} // namespace varnek
