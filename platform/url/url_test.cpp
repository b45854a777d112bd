#include "platform/url/url.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

namespace varnek {

// Lets a failed expectation name the kind.
void PrintTo(UrlParseError error, std::ostream* out) {
    *out << url_parse_error_name(error);
}

namespace {

std::string show(const std::optional<std::string_view>& part) {
    if (!part)
        return "none";
    // Appended in order: GCC 12 takes a literal + string at -O2 for an overlapping copy.
    std::string text(1, '"');
    text.append(*part);
    text += '"';
    return text;
}

TEST(ParseUrl, TheProgramsOwnAddresses) {
    auto server = parse_url("http://localhost:3000");
    ASSERT_TRUE(server.ok());
    EXPECT_EQ(server->href(), "http://localhost:3000/");
    EXPECT_EQ(server->scheme(), "http");
    EXPECT_EQ(server->host(), "localhost");
    EXPECT_EQ(server->port(), 3000);
    EXPECT_EQ(server->path(), "/");
    EXPECT_EQ(server->query(), std::nullopt);
    EXPECT_EQ(server->fragment(), std::nullopt);

    auto frontend = parse_url("c:/varnek-build/varnek-ui");
    ASSERT_TRUE(frontend.ok());
    EXPECT_EQ(frontend->href(), "c:/varnek-build/varnek-ui");
    EXPECT_EQ(frontend->scheme(), "c");
    EXPECT_EQ(frontend->host(), std::nullopt);
    EXPECT_EQ(frontend->port(), std::nullopt);
    EXPECT_EQ(frontend->path(), "/varnek-build/varnek-ui");
    EXPECT_FALSE(frontend->cannot_be_a_base());
}

// An input and what the parser makes of each of its components.
struct SplitUrl {
    const char* input;
    const char* href;
    const char* username;
    const char* password;
    std::optional<std::string_view> host;
    std::optional<std::uint16_t> port;
    const char* path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

TEST(ParseUrl, SplitsAndNormalisesEveryPart) {
    const SplitUrl cases[] = {
        {"HTTP://User:Pa ss@EXAMPLE.com:80/a/./b/../c?x y#z`",
         "http://User:Pa%20ss@example.com/a/c?x%20y#z%60", "User", "Pa%20ss", "example.com",
         std::nullopt, "/a/c", "x%20y", "z%60"},
        {"https://u@h:443", "https://u@h/", "u", "", "h", std::nullopt, "/", std::nullopt,
         std::nullopt},
        {"https://:p@h:8443/", "https://:p@h:8443/", "", "p", "h", 8443, "/", std::nullopt,
         std::nullopt},
        {"http://a@b@c/", "http://a%40b@c/", "a%40b", "", "c", std::nullopt, "/", std::nullopt,
         std::nullopt},
        {"ws://h:80/x?", "ws://h/x?", "", "", "h", std::nullopt, "/x", "", std::nullopt},
        {"ftp://h:0021/#", "ftp://h/#", "", "", "h", std::nullopt, "/", std::nullopt, ""},
        {"  http://a/ b\t\n/?'\"#\"  ", "http://a/%20b/?%27%22#%22", "", "", "a", std::nullopt,
         "/%20b/", "%27%22", "%22"},
        {"foo://h/p?'", "foo://h/p?'", "", "", "h", std::nullopt, "/p", "'", std::nullopt},
        {"http://a/%zz%41/{^}", "http://a/%zz%41/%7B%5E%7D", "", "", "a", std::nullopt,
         "/%zz%41/%7B%5E%7D", std::nullopt, std::nullopt},
        {"http://a/ü?ü#ü", "http://a/%C3%BC?%C3%BC#%C3%BC", "", "", "a", std::nullopt, "/%C3%BC",
         "%C3%BC", "%C3%BC"},
        {"http://a/\xff", "http://a/%EF%BF%BD", "", "", "a", std::nullopt, "/%EF%BF%BD",
         std::nullopt, std::nullopt},
        {"http://a/%2e/b/%2E%2e/c/.%2e", "http://a/", "", "", "a", std::nullopt, "/", std::nullopt,
         std::nullopt},
        {"http:\\\\a\\b\\..\\c", "http://a/c", "", "", "a", std::nullopt, "/c", std::nullopt,
         std::nullopt},
        {"http:a/b", "http://a/b", "", "", "a", std::nullopt, "/b", std::nullopt, std::nullopt},
        {"foo://h:1/p", "foo://h:1/p", "", "", "h", 1, "/p", std::nullopt, std::nullopt},
        {"foo://", "foo://", "", "", "", std::nullopt, "", std::nullopt, std::nullopt},
        {"foo:\\\\a", "foo:\\\\a", "", "", std::nullopt, std::nullopt, "\\\\a", std::nullopt,
         std::nullopt},
        {"web+x:/a/..//b", "web+x:/.//b", "", "", std::nullopt, std::nullopt, "//b", std::nullopt,
         std::nullopt},
        {"mailto:a@b?c#d", "mailto:a@b?c#d", "", "", std::nullopt, std::nullopt, "a@b", "c", "d"},
        {"sc: a b ?q", "sc: a b%20?q", "", "", std::nullopt, std::nullopt, " a b%20", "q",
         std::nullopt},
        {"sc:\x01\xc3\xa9", "sc:%01%C3%A9", "", "", std::nullopt, std::nullopt, "%01%C3%A9",
         std::nullopt, std::nullopt},
        {"file:///C|/x/../../y", "file:///C:/y", "", "", "", std::nullopt, "/C:/y", std::nullopt,
         std::nullopt},
        {"file://localhost/etc", "file:///etc", "", "", "", std::nullopt, "/etc", std::nullopt,
         std::nullopt},
        {"file://Host/C:/", "file://host/C:/", "", "", "host", std::nullopt, "/C:/", std::nullopt,
         std::nullopt},
        {"file://c:/x", "file:///c:/x", "", "", "", std::nullopt, "/c:/x", std::nullopt,
         std::nullopt},
        {"file:c:\\x\\..\\..", "file:///c:/", "", "", "", std::nullopt, "/c:/", std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        auto url = parse_url(c.input);
        ASSERT_TRUE(url.ok()) << c.input << ": " << debug_text(url.error());
        EXPECT_EQ(url->href(), c.href) << c.input;
        EXPECT_EQ(url->username(), c.username) << c.input;
        EXPECT_EQ(url->password(), c.password) << c.input;
        EXPECT_EQ(show(url->host()), show(c.host)) << c.input;
        EXPECT_EQ(url->port(), c.port) << c.input;
        EXPECT_EQ(url->path(), c.path) << c.input;
        EXPECT_EQ(show(url->query()), show(c.query)) << c.input;
        EXPECT_EQ(show(url->fragment()), show(c.fragment)) << c.input;
        // A serialisation reads back as itself.
        auto again = parse_url(url->href());
        ASSERT_TRUE(again.ok()) << url->href();
        EXPECT_EQ(again->href(), url->href());
    }
}

TEST(ParseUrl, Hosts) {
    struct Case {
        const char* input;
        const char* host;
    } const cases[] = {
        {"http://EXAMPLE.COM./", "example.com."},
        {"http://%41.com/", "a.com"},
        {"http://127.0.0.1/", "127.0.0.1"},
        {"http://0x7f.1/", "127.0.0.1"},
        {"http://0177.0.0.01/", "127.0.0.1"},
        {"http://2130706433/", "127.0.0.1"},
        {"http://4294967295/", "255.255.255.255"},
        {"http://1.2.65535/", "1.2.255.255"},
        {"http://0x/", "0.0.0.0"},
        {"http://1.2.3.4./", "1.2.3.4"},
        {"http://1.2.3.09a/", "1.2.3.09a"}, // ends in a word, so a domain
        {"http://[::1]/", "[::1]"},
        {"http://[0:0:0:0:0:0:0:0]/", "[::]"},
        {"http://[1:0:0:2:0:0:0:3]/", "[1:0:0:2::3]"},
        {"http://[1:0:2:0:3:0:4:0]/", "[1:0:2:0:3:0:4:0]"},
        {"http://[ABCD::0012:0:0]/", "[abcd::12:0:0]"},
        {"http://[::ffff:192.168.0.1]/", "[::ffff:c0a8:1]"},
        {"foo://[1::2]/", "[1::2]"},
        {"foo://Ex%41mple/", "Ex%41mple"},
        {"foo://\xc3\xa9/", "%C3%A9"},
        {"https://b\xc3\xbc"
         "cher.de/",
         "xn--bcher-kva.de"},
        {"https://XN--BCHER-KVA.de/", "xn--bcher-kva.de"},
        {"http://\xc3\x9c.com/", "xn--tda.com"},
        {"http://\xd0\x9f\xd0\xa0\xd0\x98\xd0\x9c\xd0\x95\xd0\xa0.\xd1\x80\xd1\x84/",
         "xn--e1afmkfd.xn--p1ai"},
        {"http://\xe4\xbe\x8b\xe3\x81\x88\xe3\x80\x82jp/", "xn--r8jz45g.jp"},
    };
    for (const auto& c : cases) {
        auto url = parse_url(c.input);
        ASSERT_TRUE(url.ok()) << c.input << ": " << debug_text(url.error());
        EXPECT_EQ(url->host(), c.host) << c.input;
    }
}

TEST(ParseUrl, RejectsWithTheKindOfFault) {
    struct Case {
        const char* input;
        UrlParseError error;
    } const cases[] = {
        {"", UrlParseError::RelativeUrlWithoutBase},
        {"/just/a/path", UrlParseError::RelativeUrlWithoutBase},
        {"1http://a/", UrlParseError::RelativeUrlWithoutBase},
        {"http:", UrlParseError::EmptyHost},
        {"http://", UrlParseError::EmptyHost},
        {"http://u:p@/", UrlParseError::EmptyHost},
        {"http://:80/", UrlParseError::EmptyHost},
        {"foo://:80/", UrlParseError::EmptyHost},
        {"file://u@/", UrlParseError::InvalidDomainCharacter}, // file URLs carry no credentials
        {"http://h:65536/", UrlParseError::InvalidPort},
        {"http://h:99999999999999999999/", UrlParseError::InvalidPort},
        {"http://h:8a/", UrlParseError::InvalidPort},
        {"http://h:-1/", UrlParseError::InvalidPort},
        {"http://4294967296/", UrlParseError::InvalidIpv4Address},
        {"http://1.2.3.4.5/", UrlParseError::InvalidIpv4Address},
        {"http://256.0.0.1/", UrlParseError::InvalidIpv4Address},
        {"http://1.2.16777216/", UrlParseError::InvalidIpv4Address},
        {"http://1..2/", UrlParseError::InvalidIpv4Address},
        {"http://09/", UrlParseError::InvalidIpv4Address},
        {"http://0x1g.2/", UrlParseError::InvalidIpv4Address},
        {"http://[1::", UrlParseError::InvalidIpv6Address},
        {"http://[1:2:3:4:5:6:7:8:9]/", UrlParseError::InvalidIpv6Address},
        {"http://[1::2::3]/", UrlParseError::InvalidIpv6Address},
        {"http://[:1]/", UrlParseError::InvalidIpv6Address},
        {"http://[1:]/", UrlParseError::InvalidIpv6Address},
        {"http://[12345::]/", UrlParseError::InvalidIpv6Address},
        {"http://[::1.2.3]/", UrlParseError::InvalidIpv6Address},
        {"http://[::1.2.3.04]/", UrlParseError::InvalidIpv6Address},
        {"http://[::1.2.3.256]/", UrlParseError::InvalidIpv6Address},
        {"http://[g::]/", UrlParseError::InvalidIpv6Address},
        {"http://a b/", UrlParseError::InvalidDomainCharacter},
        {"http://a<b/", UrlParseError::InvalidDomainCharacter},
        {"http://a%2Fb/", UrlParseError::InvalidDomainCharacter},
        {"http://a%25b/", UrlParseError::InvalidDomainCharacter},
        {"http://a%00b/", UrlParseError::InvalidDomainCharacter},
        {"foo://a b/", UrlParseError::InvalidDomainCharacter},
        {"foo://a^b/", UrlParseError::InvalidDomainCharacter},
        {"http://xn--abc-/", UrlParseError::IdnaError},
        {"http://xn--a/", UrlParseError::IdnaError},
        {"http://xn--/", UrlParseError::IdnaError},
        {"http://a%C3/", UrlParseError::IdnaError},          // not UTF-8 once decoded
        {"http://\xd8\xa7.com/", UrlParseError::IdnaError},  // right-to-left: not handled
        {"http://a\xcc\x88.com/", UrlParseError::IdnaError}, // would need composing
    };
    for (const auto& c : cases) {
        auto url = parse_url(c.input);
        ASSERT_FALSE(url.ok()) << c.input << " gave " << url->href();
        EXPECT_EQ(url.error(), c.error)
            << c.input << ": " << debug_text(url.error()) << " for " << debug_text(c.error);
    }
}

TEST(ParseUrl, ResolvesAgainstABase) {
    struct Case {
        const char* input;
        const char* base;
        const char* href;
    } const cases[] = {
        {"g", "http://a/b/c/d;p?q", "http://a/b/c/g"},
        {"./g/.", "http://a/b/c/d;p?q", "http://a/b/c/g/"},
        {"g/../h", "http://a/b/c/d;p?q", "http://a/b/c/h"},
        {"../../../g", "http://a/b/c/d;p?q", "http://a/g"},
        {"/./g", "http://a/b/c/d;p?q", "http://a/g"},
        {"g..", "http://a/b/c/d;p?q", "http://a/b/c/g.."},
        {"..", "http://a/b/c/d;p?q", "http://a/b/"},
        {"", "http://a/b/c/d;p?q#f", "http://a/b/c/d;p?q"},
        {"?y", "http://a/b/c/d;p?q", "http://a/b/c/d;p?y"},
        {"#s", "http://a/b/c/d;p?q", "http://a/b/c/d;p?q#s"},
        {"//g", "http://a/b/c/d;p?q", "http://g/"},
        {"\\\\g\\x", "http://a/b", "http://g/x"},
        {"http:g", "http://u:p@a:8/b/c", "http://u:p@a:8/b/g"},
        {"https:g", "http://a/b", "https://g/"},
        {"g:h", "http://a/b", "g:h"},
        {"x", "foo://h/a/b", "foo://h/a/x"},
        {"../../../..", "foo:/a/b", "foo:/"},
        {"#f", "mailto:x?q", "mailto:x?q#f"},
        {"x", "file:///C:/a/b", "file:///C:/a/x"},
        {"..", "file:///C:/a", "file:///C:/"},
        {"/d:/x", "file:///C:/a", "file:///d:/x"},
        {"/x", "file:///C:/a", "file:///C:/x"},
        {"?q", "file:///a?b", "file:///a?q"},
        {"", "file:///a?b", "file:///a?b"},
        {"//h/p", "file:///a", "file://h/p"},
        {"/", "http://localhost:3000", "http://localhost:3000/"},
    };
    for (const auto& c : cases) {
        auto base = parse_url(c.base);
        ASSERT_TRUE(base.ok()) << c.base;
        auto url = parse_url(c.input, base.value());
        ASSERT_TRUE(url.ok()) << c.input << " on " << c.base << ": " << debug_text(url.error());
        EXPECT_EQ(url->href(), c.href) << c.input << " on " << c.base;
    }

    auto opaque = parse_url("mailto:x");
    ASSERT_TRUE(opaque.ok());
    EXPECT_TRUE(opaque->cannot_be_a_base());
    auto refused = parse_url("y", opaque.value());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), UrlParseError::RelativeUrlWithCannotBeABaseBase);
}

TEST(ParseUrl, ErrorDebugTextIsTheKindsName) {
    EXPECT_EQ(debug_text(UrlParseError::EmptyHost), "EmptyHost");
    EXPECT_EQ(debug_text(UrlParseError::RelativeUrlWithCannotBeABaseBase),
              "RelativeUrlWithCannotBeABaseBase");
    EXPECT_EQ(url_parse_error_name(UrlParseError::InvalidIpv6Address), "InvalidIpv6Address");
}

} // namespace
} // namespace varnek
