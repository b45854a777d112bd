/*
 * Checks is_showable, code point by code point, against its own independent reading of the Unicode
 * data file named by VARNEK_UNICODE_DATA. It also checks that quoted_path_text and debug_quoted
 * render chosen characters alike. Further tests cover path quoting of invalid and unshowable
 * bytes, debug_quoted's named escapes, and the UTF-8 decoder's rejections.
 */
#include "platform/os/paths.hpp"
#include "platform/os/text_escape.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <vector>

namespace varnek {
namespace {

// The general category of every code point, read from the data the escape table was generated
// from, by a reader of its own: "Cn" where the file lists nothing, First/Last pairs as ranges.
std::vector<std::string> categories_from_unicode_data() {
    // Every code point starts as Cn, so anything the file never lists counts as unassigned.
    std::vector<std::string> category(0x110000, "Cn");
    std::ifstream data(VARNEK_UNICODE_DATA);
    // EXPECT rather than ASSERT, since gtest's ASSERT needs a void function. An unreadable file
    // leaves everything Cn, and the category checks then fail.
    EXPECT_TRUE(data) << VARNEK_UNICODE_DATA;
    std::string line;
    char32_t range_first = 0; // of the First/Last pair being read
    while (std::getline(data, line)) {
        std::vector<std::string> fields;
        std::stringstream row(line);
        for (std::string field; std::getline(row, field, ';');)
            fields.push_back(field);
        // Lines with fewer than three fields, such as a blank one, carry no category.
        if (fields.size() < 3)
            continue;
        const auto code = static_cast<char32_t>(std::stoul(fields[0], nullptr, 16));
        const std::string& name = fields[1];
        // A First line only records where its range starts; the matching Last line then fills
        // every code point from that start up to its own code.
        if (name.ends_with(", First>")) {
            range_first = code;
            continue;
        }
        const char32_t first = name.ends_with(", Last>") ? range_first : code;
        for (char32_t c = first; c <= code; ++c)
            category[c] = fields[2];
    }
    return category;
}

// The categories text_escape.hpp names as unshowable.
const std::set<std::string> UNSHOWN_CATEGORIES = {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp"};

// Encodes without using the decoder under test and without validity checks. Example: U+0301 gives
// 0xC0|(0x301>>6) = 0xCC and 0x80|(0x301&0x3F) = 0x81.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

struct ClassCase {
    char32_t code_point;
    std::string_view category; // as UnicodeData.txt gives it
    std::string_view escaped;  // in a path text; empty: written unchanged
};

TEST(UnicodeClasses, CodePointsOfEachClassAsTheDataGivesThem) {
    const auto category = categories_from_unicode_data();
    const ClassCase cases[] = {
        {0x0378, "Cn", R"(\u{378})"},  // unassigned, one of those written raw before
        {0x0870, "Lo", ""},            // ARABIC LETTER ALEF WITH ATTACHED FATHA (14.0)
        {0x200B, "Cf", R"(\u{200b})"}, // ZERO WIDTH SPACE
        {0xFEFF, "Cf", R"(\u{feff})"}, // ZERO WIDTH NO-BREAK SPACE (byte-order mark)
        {0xE000, "Co", R"(\u{e000})"}, // private use
        {0xF0000, "Co", R"(\u{f0000})"},
        {0x2028, "Zl", R"(\u{2028})"},
        {0x2029, "Zp", R"(\u{2029})"},
        {0x0085, "Cc", R"(\u{85})"},
        {0xFDD0, "Cn", R"(\u{fdd0})"}, // a non-character
        {0x10FFFF, "Cn", R"(\u{10ffff})"},
        {0xE0001, "Cf", R"(\u{e0001})"}, // LANGUAGE TAG
        {0x0301, "Mn", ""},              // COMBINING ACUTE ACCENT
        {0x20DD, "Me", ""},              // COMBINING ENCLOSING CIRCLE
        {0x00A0, "Zs", ""},              // NO-BREAK SPACE
        {0x1F600, "So", ""},
        // Letters that Unicode 15.0 assigned.
        {0x11F04, "Lo", ""}, // KAWI LETTER A
        {0x1E4D0, "Lo", ""}, // NAG MUNDARI LETTER O
        {0x1E030, "Lm", ""}, // MODIFIER LETTER CYRILLIC SMALL A
        {0x31350, "Lo", ""}, // first ideograph of CJK Extension H
        {0x323AF, "Lo", ""}, // its last
    };
    for (const auto& c : cases) {
        const std::string shown = utf8(c.code_point);
        SCOPED_TRACE(testing::Message() << std::hex << "U+" << static_cast<unsigned>(c.code_point));
        EXPECT_EQ(category[c.code_point], c.category);
        EXPECT_EQ(is_showable(c.code_point), !UNSHOWN_CATEGORIES.contains(category[c.code_point]));
        const std::string expected =
            "\"/a" + (c.escaped.empty() ? shown : std::string(c.escaped)) + "b\"";
        EXPECT_EQ(quoted_path_text(Path("/a" + shown + "b")), expected);
        EXPECT_EQ(debug_quoted("/a" + shown + "b"), expected);
    }
    EXPECT_FALSE(is_showable(0xD800));
    EXPECT_FALSE(is_showable(0xDFFF));
}

TEST(UnicodeClasses, EveryCodePointAsTheDataGivesIt) {
    const auto category = categories_from_unicode_data();
    std::size_t mismatches = 0;
    // Scans all 0x110000 code points; only the first ten mismatches are reported, but all of them
    // are counted.
    for (char32_t c = 0; c < category.size(); ++c) {
        const bool expected = !UNSHOWN_CATEGORIES.contains(category[c]);
        if (is_showable(c) != expected && ++mismatches <= 10)
            ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(c) << " " << category[c];
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_FALSE(unicode_data_version().empty());
}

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
    // The valid é bytes are copied as they stand; the stray 0xff becomes \xff.
    EXPECT_EQ(debug_quoted("caf\xc3\xa9 \xff"), "\"caf\xc3\xa9 \\xff\"");
}

TEST(DecodeUtf8, RejectsOverlongSurrogateAndOutOfRange) {
    // Each bad sequence fails at its first byte, so at moves to 1 whatever the sequence's length.
    for (std::string_view bad : {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x9c"}) {
        std::size_t at = 0;
        EXPECT_FALSE(decode_valid_utf8_at(bad, at).has_value());
        EXPECT_EQ(at, 1u);
    }
    std::size_t at = 0;
    EXPECT_EQ(decode_valid_utf8_at("\xf0\x9f\x98\x80", at), char32_t{0x1F600});
    EXPECT_EQ(at, 4u);
}

} // namespace
} // namespace varnek
