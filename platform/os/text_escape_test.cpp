#include "platform/os/paths.hpp"
#include "platform/os/text_escape.hpp"

#include <gtest/gtest.h>

namespace varnek {
namespace {

struct QuoteCase {
    std::string raw;
    std::string quoted;
};

TEST(QuotedPathText, EscapesOnlyWhatCannotBeShown) {
    const QuoteCase cases[] = {
        {"/srv/app/resources/server.js", R"("/srv/app/resources/server.js")"},
        {"/home/ana/Mis programas/Aplicación ñandú/resources",
         R"("/home/ana/Mis programas/Aplicación ñandú/resources")"},
        {R"(/a\b)", R"("/a\\b")"},
        {"/bad\xff\xfe/x", R"("/bad\xff\xfe/x")"},
        {"/trunc\xc3", R"("/trunc\xc3")"},
        {"/tab\there", R"("/tab\u{9}here")"},
        {"/zw\u200bsp", R"("/zw\u{200b}sp")"},
        {"/private\uE000", R"("/private\u{e000}")"},
        {"/emoji\u2705", "\"/emoji\u2705\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quoted_path_text(Path(c.raw)), c.quoted) << c.raw;
}

TEST(DebugQuoted, EscapesQuotesBackslashesAndControls) {
    EXPECT_EQ(debug_quoted("Permission denied"), R"("Permission denied")");
    EXPECT_EQ(debug_quoted("say \"hi\"\\\n\x01"), R"("say \"hi\"\\\n\u{1}")");
    EXPECT_EQ(debug_quoted("caf\xc3\xa9 \xff"), "\"caf\xc3\xa9 \\xff\"");
}

TEST(DecodeUtf8, RejectsOverlongSurrogateAndOutOfRange) {
    for (std::string_view bad : {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x9c"}) {
        std::size_t at = 0;
        EXPECT_FALSE(decode_utf8(bad, at).has_value());
        EXPECT_EQ(at, 1u);
    }
    std::size_t at = 0;
    EXPECT_EQ(decode_utf8("\xf0\x9f\x98\x80", at), char32_t{0x1F600});
    EXPECT_EQ(at, 4u);
}

} // namespace
} // namespace varnek
