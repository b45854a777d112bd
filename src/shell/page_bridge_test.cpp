#include "src/shell/page_bridge.hpp"

#include <gtest/gtest.h>

namespace varnek {
namespace {

TEST(PageRequest, ParsesTheBridgeFormAndRefusesEverythingElse) {
    using namespace std::string_literals;
    struct Case {
        std::string message;
        std::string command; // empty: refused
        std::string args_or_error;
    };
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
    };
    for (const Case& c : cases) {
        const auto request = parse_page_request(c.message);
        if (c.command.empty()) {
            ASSERT_FALSE(request.ok()) << c.message;
            EXPECT_EQ(request.error(), c.args_or_error) << c.message;
        } else {
            ASSERT_TRUE(request.ok()) << c.message;
            EXPECT_EQ(request->command, c.command);
            EXPECT_EQ(request->args.dump(), c.args_or_error);
        }
    }
}

TEST(PageRequest, DeepNestingIsRefusedOrParsedButNeverCrashes) {
    const std::string deep = R"({"command":"a","args":{"x":)" + std::string(100000, '[') +
                             std::string(100000, ']') + "}}";
    const auto request = parse_page_request(deep);
    EXPECT_TRUE(request.ok());
    const auto unbalanced = parse_page_request(std::string(100000, '['));
    EXPECT_FALSE(unbalanced.ok());
}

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

TEST(BridgeScript, SendsThroughTheBackendTransport) {
    const std::string script = bridge_script("TRANSPORT_EXPRESSION");
    EXPECT_NE(script.find("const send = TRANSPORT_EXPRESSION;"), std::string::npos);
    EXPECT_NE(script.find("\"__UMBRAL_INTERNALS__\""), std::string::npos);
    EXPECT_EQ(script.find("__UMBRAL__\""), std::string::npos); // not the global API
}

} // namespace
} // namespace varnek
