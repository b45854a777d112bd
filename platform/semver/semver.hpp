#pragma once

// Semantic Versioning 2.0.0: MAJOR.MINOR.PATCH[-pre.release][+build.metadata].

#include "platform/base/result.hpp"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace varnek {

// One dot-separated pre-release identifier: a number without leading zeros, or text of
// [0-9A-Za-z-] that is not all digits.
struct PrereleaseIdentifier {
    std::variant<std::uint64_t, std::string> value;

    bool is_numeric() const noexcept { return value.index() == 0; }

    friend bool operator==(const PrereleaseIdentifier&, const PrereleaseIdentifier&) = default;
    // Numbers compare numerically and sort before text; text compares byte-wise.
    friend std::strong_ordering operator<=>(const PrereleaseIdentifier& a,
                                            const PrereleaseIdentifier& b) noexcept;
};

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<PrereleaseIdentifier> pre;
    std::vector<std::string> build;

    // Equality is of every part, build included.
    friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
    // Precedence: build metadata is ignored, so versions that differ only in it are equivalent
    // but not equal; a version with pre-release identifiers precedes the same without.
    friend std::weak_ordering operator<=>(const SemanticVersion& a,
                                          const SemanticVersion& b) noexcept;
};

struct VersionParseError {
    std::string message;
    friend bool operator==(const VersionParseError&, const VersionParseError&) = default;
};

// Error("message"), the message written as it stands.
std::string debug_text(const VersionParseError& error);

Result<SemanticVersion, VersionParseError> parse_version(std::string_view text);

std::string to_string(const PrereleaseIdentifier& identifier);
std::string to_string(const SemanticVersion& version);

} // namespace varnek
