/*
 * Tests the page bridge. parse_page_request turns a page message into a command and its arguments,
 * or into a "Malformed page call" refusal. page_text_from_json decodes the engine's JSON form of a
 * string, holds_nul_text searches arguments for U+0000, and page_origin reduces an address to an
 * origin. bridge_script builds the page-side script around a transport expression. Most tests run
 * a table of cases and print the failing input with each failure.
 */
#include "src/shell/page_bridge.hpp"

#include <gtest/gtest.h>

namespace varnek {
namespace {

// The accepted shapes show that absent or null args become {} and that unknown keys are ignored.
// The refusals are checked in order: not JSON at all, not an object, a bad command, bad args, a
// leading byte-order mark, an unpaired surrogate, and an escaped NUL in the command.
TEST(PageRequest, ParsesTheBridgeFormAndRefusesEverythingElse) {
    using namespace std::string_literals;
    // When the case is refused, args_or_error holds the refusal text; otherwise it holds the
    // arguments exactly as dump() writes them.
    struct Case {
        std::string message;
        std::string command; // empty: refused
        std::string args_or_error;
    };
    // Literals built with the s suffix keep their embedded NUL bytes, so the parser sees the whole
    // message rather than a C string cut at the first NUL.
    const Case cases[] = {
        {R"({"command":"plugin:fs|read_file","args":{"path":"/x"}})", "plugin:fs|read_file",
         R"({"path":"/x"})"},
        {R"({"command":"ping"})", "ping", "{}"},
        {R"({"command":"ping","args":null})", "ping", "{}"},
        {R"({"command":"ping","args":{},"extra":1})", "ping", "{}"},
        {"", "", "Malformed page call: not a JSON text"},
        {"{not json", "", "Malformed page call: not a JSON text"},
        {R"({"command":"a"} trailing)", "", "Malformed page call: not a JSON text"},
        {"\xff\xfe", "", "Malformed page call: not a JSON text"},
        // A NUL is no JSON text, not its end.
        {"{\"command\":\"a\"}\0 x"s, "", "Malformed page call: not a JSON text"},
        {"\0"s, "", "Malformed page call: not a JSON text"},
        {R"(["ping"])", "", "Malformed page call: expected an object"},
        {"42", "", "Malformed page call: expected an object"},
        {R"({"args":{}})", "", R"(Malformed page call: "command" must be a non-empty string)"},
        {R"({"command":7})", "", R"(Malformed page call: "command" must be a non-empty string)"},
        {R"({"command":""})", "", R"(Malformed page call: "command" must be a non-empty string)"},
        {R"({"command":"a","args":[1]})", "", R"(Malformed page call: "args" must be an object)"},
        {R"({"command":"a","args":"x"})", "", R"(Malformed page call: "args" must be an object)"},
        // JSON.parse refuses a leading byte-order mark; inside a text it is a character.
        {"\xEF\xBB\xBF{\"command\":\"ping\"}", "", "Malformed page call: not a JSON text"},
        {"\xEF\xBB\xBF", "", "Malformed page call: not a JSON text"},
        {" \xEF\xBB\xBF{\"command\":\"ping\"}", "", "Malformed page call: not a JSON text"},
        {R"({"command":"\uFEFFping"})", "\xEF\xBB\xBFping", "{}"},
        // An escaped unpaired surrogate has no UTF-8 form.
        {R"({"command":"\ud800"})", "", "Malformed page call: not a JSON text"},
        {R"({"command":"\udc00x"})", "", "Malformed page call: not a JSON text"},
        {R"({"command":"\ud83d\ude00"})", "\xF0\x9F\x98\x80", "{}"},
        // An escaped NUL in the command, which a refusal repeats; the arguments keep theirs.
        {R"({"command":"a\u0000b"})", "", "Malformed page call: a text holds U+0000"},
        {R"({"command":"\u0000"})", "", "Malformed page call: a text holds U+0000"},
        {R"({"command":"ping","args":{"path":"/x\u0000.txt"}})", "ping",
         R"({"path":"/x\u0000.txt"})"},
        {R"({"command":"ping","args":{"k\u0000":1}})", "ping", R"({"k\u0000":1})"},
    };
    // For example, {"command":"ping","args":null} is accepted with command "ping", and its args
    // dump as "{}".
    for (const Case& c : cases) {
        const auto request = parse_page_request(c.message);
        if (c.command.empty()) {
            // ASSERT stops at the first wrong case, so the error of an accepted result, or the
            // value of a refused one, is never read.
            ASSERT_FALSE(request.ok()) << c.message;
            EXPECT_EQ(request.error(), c.args_or_error) << c.message;
        } else {
            // An accepted case must be ok before request-> is dereferenced below.
            ASSERT_TRUE(request.ok()) << c.message;
            EXPECT_EQ(request->command, c.command);
            EXPECT_EQ(request->args.dump(), c.args_or_error);
        }
    }
}

TEST(PageText, FromTheEngineJsonOfAStringOnlyWhenWellFormedUtf16) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> texts[] = {
        {R"("{\"command\":\"x\"}")", R"({"command":"x"})"},
        {R"("")", ""},
        {R"("a\u0000b")", "a\0b"s},
        {R"("\ud83d\ude00 é")", "\xF0\x9F\x98\x80 \xC3\xA9"},
        {R"("\ufeff{}")", "\xEF\xBB\xBF{}"},
    };
    for (const auto& [json, text] : texts) {
        const auto decoded = page_text_from_json(json);
        ASSERT_TRUE(decoded.ok()) << json;
        EXPECT_EQ(decoded.value(), text);
    }
    // How the engine writes a string with an unpaired surrogate, as in '{"command":"x"}\ud800tail'.
    for (std::string_view json : {R"("{\"command\":\"x\"}\ud800tail")", R"("\udc00")",
                                  R"("\ud800\ud800")", R"("x\udbff")", R"("\ude00\ud83d")"}) {
        // Each of these strings has a high surrogate with no following low one, or a low one with
        // no preceding high one.
        const auto decoded = page_text_from_json(json);
        ASSERT_FALSE(decoded.ok()) << json;
        EXPECT_EQ(decoded.error(), NOT_WELL_FORMED_UTF16);
    }
}

TEST(PageRequest, ANulInAnyTextOfTheArgumentsIsFound) {
    const std::pair<std::string_view, bool> cases[] = {
        {R"({"path":"/x\u0000.txt"})", true},
        {R"({"k\u0000":1})", true},
        {R"({"a":[1,{"b":["\u0000"]}]})", true},
        {R"({"a":"\u0001","b":[null,2,"x"],"c":{"d":"0"}})", false},
    };
    for (const auto& [args, found] : cases)
        EXPECT_EQ(holds_nul_text(nlohmann::json::parse(args)), found) << args;
}

// With 100000 nested arrays the parse must succeed and holds_nul_text must walk to the innermost
// value without crashing. Only the unbalanced brackets are refused.
TEST(PageRequest, DeepNestingIsRefusedOrParsedButNeverCrashes) {
    const std::string deep = R"({"command":"a","args":{"x":)" + std::string(100000, '[') +
                             std::string(100000, ']') + "}}";
    const auto request = parse_page_request(deep);
    ASSERT_TRUE(request.ok());
    EXPECT_FALSE(holds_nul_text(request->args));
    const std::string deep_nul = R"({"command":"a","args":{"x":)" + std::string(100000, '[') +
                                 R"("\u0000")" + std::string(100000, ']') + "}}";
    const auto nul_request = parse_page_request(deep_nul);
    ASSERT_TRUE(nul_request.ok());
    EXPECT_TRUE(holds_nul_text(nul_request->args));
    const auto unbalanced = parse_page_request(std::string(100000, '['));
    EXPECT_FALSE(unbalanced.ok());
}

// Path, query and fragment are dropped, and so is a default port (80 for http). A drive path,
// about:blank and the empty string have no host-based origin and give "null".
TEST(PageOrigin, SchemeHostAndPortOrNull) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://localhost:3000/", "http://localhost:3000"},
        {"http://localhost:3000/landed?x#y", "http://localhost:3000"},
        {"https://example.com/", "https://example.com"},
        {"http://example.com:80/", "http://example.com"},
        {"c:/varnek-build/varnek-ui", "null"},
        {"about:blank", "null"},
        {"", "null"},
    };
    for (const auto& [url, origin] : cases)
        EXPECT_EQ(page_origin(url), origin) << url;
}

// The script must bind send to the given expression and reach the internals object. It must not
// define the global __UMBRAL__ API, which the runtime injects only when the configuration asks for
// it.
TEST(BridgeScript, SendsThroughTheBackendTransport) {
    const std::string script = bridge_script("TRANSPORT_EXPRESSION");
    EXPECT_NE(script.find("const send = TRANSPORT_EXPRESSION;"), std::string::npos);
    EXPECT_NE(script.find("\"__UMBRAL_INTERNALS__\""), std::string::npos);
    EXPECT_EQ(script.find("__UMBRAL__\""), std::string::npos); // not the global API
}

} // namespace
} // namespace varnek
