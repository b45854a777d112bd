/*
 * Checks parse_version, to_string, debug_text and version precedence against fixed tables of
 * inputs. Valid inputs must come back with every part, and to_string must give back the input byte
 * for byte. Invalid inputs must fail with an exact message whose positions count from 1. The
 * precedence tests walk an ordered list pair by pair, and check that build metadata leaves <=> at
 * equivalence while operator== still sees a difference.
 */
#include "platform/semver/semver.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace varnek {
namespace {

// Braced initialisation picks the variant alternative from the argument type: a std::uint64_t
// makes a numeric identifier and a std::string a text one, so text("1") and num(1) are different
// identifiers.
PrereleaseIdentifier num(std::uint64_t n) {
    return {n};
}
PrereleaseIdentifier text(const char* s) {
    return {std::string(s)};
}

TEST(ParseVersion, ProductVersion) {
    auto parsed = parse_version("0.1.0");
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value(), (SemanticVersion{0, 1, 0, {}, {}}));
    EXPECT_EQ(to_string(parsed.value()), "0.1.0");
}

TEST(ParseVersion, ValidVersionsKeepEveryPart) {
    // 18446744073709551615 is this maximum. The last case shows that a core number and a numeric
    // pre-release identifier may both reach it, while the invalid table shows that one more fails.
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* text;
        SemanticVersion expected;
    } const cases[] = {
        {"1.2.3", {1, 2, 3, {}, {}}},
        {"10.20.30", {10, 20, 30, {}, {}}},
        {"1.0.0-alpha", {1, 0, 0, {text("alpha")}, {}}},
        {"1.0.0-alpha.1", {1, 0, 0, {text("alpha"), num(1)}, {}}},
        {"1.0.0-0.3.7", {1, 0, 0, {num(0), num(3), num(7)}, {}}},
        {"1.0.0-x.7.z.92", {1, 0, 0, {text("x"), num(7), text("z"), num(92)}, {}}},
        {"1.0.0-x-y-z.--", {1, 0, 0, {text("x-y-z"), text("--")}, {}}},
        {"1.0.0-0a.00a", {1, 0, 0, {text("0a"), text("00a")}, {}}},
        {"1.0.0-alpha+001", {1, 0, 0, {text("alpha")}, {"001"}}},
        {"1.0.0+20130313144700", {1, 0, 0, {}, {"20130313144700"}}},
        {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, {text("beta")}, {"exp", "sha", "5114f85"}}},
        {"1.0.0+21AF26D3----117B344092BD", {1, 0, 0, {}, {"21AF26D3----117B344092BD"}}},
        {"18446744073709551615.0.0-18446744073709551615", {max, 0, 0, {num(max)}, {}}},
    };
    // Each case must also round-trip, so build identifiers such as "001" stay text and keep their
    // zeros through to_string.
    for (const auto& c : cases) {
        auto parsed = parse_version(c.text);
        // The streamed message is built only when the assertion fails, so error() is read only
        // after a failed parse.
        ASSERT_TRUE(parsed.ok()) << c.text << ": " << debug_text(parsed.error());
        EXPECT_EQ(parsed.value(), c.expected) << c.text;
        EXPECT_EQ(to_string(parsed.value()), c.text);
    }
}

// Positions count bytes from 1: in "1.2." the patch digit is looked for at position 5, one past
// the last byte, hence "found the end of the text". Bytes outside printable ASCII appear as \x
// escapes. The NUL case gives its string_view an explicit length of 8, so the NUL is part of the
// input.
TEST(ParseVersion, InvalidVersionsNameWhatAndWhere) {
    struct Case {
        std::string_view text;
        const char* message;
    } const cases[] = {
        {"", "empty version text; expected MAJOR.MINOR.PATCH"},
        {"1", "unexpected end of text after the major version; expected '.'"},
        {"1.2", "unexpected end of text after the minor version; expected '.'"},
        {"1.2.", "expected a digit for the patch version at position 5, found the end of the text"},
        {"1..3", "expected a digit for the minor version at position 3, found '.'"},
        {"v1.2.3", "expected a digit for the major version at position 1, found 'v'"},
        {" 1.2.3", "expected a digit for the major version at position 1, found ' '"},
        {"1.2-3", "unexpected '-' at position 4 after the minor version; expected '.'"},
        {"1.2.3.4", "unexpected '.' at position 6 after the patch version; expected '-', '+' or "
                    "the end of the text"},
        {"1.2.3 ", "unexpected ' ' at position 6 after the patch version; expected '-', '+' or "
                   "the end of the text"},
        {"01.2.3", "leading zero in the major version \"01\" at position 1"},
        {"1.00.3", "leading zero in the minor version \"00\" at position 3"},
        {"18446744073709551616.0.0",
         "the major version \"18446744073709551616\" at position 1 does not fit in 64 bits"},
        {"1.2.3-", "empty pre-release identifier at position 7"},
        {"1.2.3-a..b", "empty pre-release identifier at position 9"},
        {"1.2.3-a.", "empty pre-release identifier at position 9"},
        {"1.2.3-01", "leading zero in the numeric pre-release identifier \"01\" at position 7"},
        {"1.2.3-a.18446744073709551616", "the numeric pre-release identifier "
                                         "\"18446744073709551616\" at position 9 does not fit in "
                                         "64 bits"},
        {"1.2.3-a_b", "invalid character '_' at position 8 in a pre-release identifier; only 0-9, "
                      "A-Z, a-z and '-' are allowed"},
        {"1.2.3+", "empty build identifier at position 7"},
        {"1.2.3+a+b", "invalid character '+' at position 8 in a build identifier; only 0-9, A-Z, "
                      "a-z and '-' are allowed"},
        {"1.2.3-\xc3\xa9", "invalid character '\\xc3' at position 7 in a pre-release identifier; "
                           "only 0-9, A-Z, a-z and '-' are allowed"},
        {std::string_view("1.2.3-a\0", 8), "invalid character '\\x00' at position 8 in a "
                                           "pre-release identifier; only 0-9, A-Z, a-z and '-' "
                                           "are allowed"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_version(c.text);
        ASSERT_FALSE(parsed.ok()) << c.text;
        EXPECT_EQ(parsed.error().message, c.message) << c.text;
    }
}

// Quotes and backslashes in the message are not escaped: the result is the message placed between
// Error(" and ").
TEST(ParseVersion, DebugTextWrapsTheMessageUnescaped) {
    EXPECT_EQ(debug_text(VersionParseError{"bad \"x\" \\ here"}), "Error(\"bad \"x\" \\ here\")");
}

// The list covers each precedence rule. A shorter identifier list precedes a longer one with the
// same start (alpha, alpha.1). Numeric identifiers precede text (alpha.1, alpha.beta), and numbers
// compare as numbers (beta.2, beta.11). Text compares byte-wise, so "A" precedes "a". A
// pre-release precedes its release, and core parts compare numerically (1.1.0, 1.10.0).
TEST(VersionPrecedence, FollowsTheOrderOfTheRules) {
    // Each version precedes the next.
    const char* ordered[] = {
        "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
        "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
        "1.0.0-rc.1",  "1.0.0",         "1.0.1",
        "1.1.0",       "1.10.0",        "2.0.0-0",
        "2.0.0-A",     "2.0.0-a",       "2.0.0",
    };
    // Only neighbouring pairs are compared, and both < and > are checked for each pair.
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        auto a = parse_version(ordered[i]);
        auto b = parse_version(ordered[i + 1]);
        ASSERT_TRUE(a.ok() && b.ok());
        EXPECT_TRUE(a.value() < b.value()) << ordered[i] << " < " << ordered[i + 1];
        EXPECT_TRUE(b.value() > a.value()) << ordered[i + 1] << " > " << ordered[i];
    }
}

// The two versions differ only in build metadata, so <=> gives equivalence while the defaulted ==,
// which compares build too, reports them unequal.
TEST(VersionPrecedence, BuildMetadataIsIgnoredButNotEqual) {
    auto a = parse_version("1.0.0-rc.1+build.1").value();
    auto b = parse_version("1.0.0-rc.1+build.2").value();
    EXPECT_TRUE((a <=> b) == 0);
    EXPECT_NE(a, b);
}

} // namespace
} // namespace varnek
