// Semantic versions: parse, print and precedence. Input: up to three versions, one a line.
// Checks: a parsed version prints to a text that parses to an equal version; precedence is a
// weak order (reflexive, antisymmetric, transitive) that ignores build metadata alone.

#include "platform/semver/semver.hpp"
#include "tests/fuzz/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace varnek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<SemanticVersion> versions;
    for (std::size_t from = 0; from <= input.size() && versions.size() < 3;) {
        const std::size_t end = std::min(input.find('\n', from), input.size());
        const std::string_view text = input.substr(from, end - from);
        from = end + 1;
        auto version = parse_version(text);
        if (!version)
            continue;
        const std::string printed = to_string(version.value());
        fuzz::check(printed == text, "a parsed version prints as its text",
                    std::string(text) + "\n" + printed);
        const auto again = parse_version(printed);
        fuzz::check(again.ok() && again.value() == version.value(),
                    "the printed version parses to itself", printed);
        versions.push_back(std::move(version).value());
    }
    for (const auto& a : versions) {
        fuzz::check((a <=> a) == 0, "reflexive", to_string(a));
        SemanticVersion bare = a;
        bare.build.clear();
        fuzz::check((a <=> bare) == 0, "build metadata does not count", to_string(a));
        for (const auto& b : versions) {
            const auto ab = a <=> b;
            const auto ba = b <=> a;
            fuzz::check((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0), "antisymmetric",
                        to_string(a) + " " + to_string(b));
            if (a == b)
                fuzz::check(ab == 0, "equal versions have equal precedence", to_string(a));
            for (const auto& c : versions)
                if (ab <= 0 && (b <=> c) <= 0)
                    fuzz::check((a <=> c) <= 0, "transitive",
                                to_string(a) + " " + to_string(b) + " " + to_string(c));
        }
    }
    return 0;
}
