#include "platform/semver/semver.hpp"

namespace varnek {

std::strong_ordering operator<=>(const PrereleaseIdentifier&,
                                 const PrereleaseIdentifier&) noexcept {
    return std::strong_ordering::equal;
}
std::weak_ordering operator<=>(const SemanticVersion&, const SemanticVersion&) noexcept {
    return std::weak_ordering::equivalent;
}
std::string debug_text(const VersionParseError& error) {
    return "Error(\"" + error.message + "\")";
}
// Placeholder until the parser lands.
Result<SemanticVersion, VersionParseError> parse_version(std::string_view) {
    return Err{VersionParseError{"not implemented"}};
}
std::string to_string(const PrereleaseIdentifier&) {
    return {};
}
std::string to_string(const SemanticVersion&) {
    return {};
}

} // namespace varnek
