/*
 * Parses semantic version text of the form MAJOR.MINOR.PATCH, followed by optional "-" pre-release
 * and "+" build identifiers. It also orders versions by precedence and writes them back as text.
 * VersionReader makes one forward pass with a single position: read calls read_core, then
 * read_identifiers once per list, handing each identifier to a callback that checks and stores it.
 * The first problem ends the parse with a message naming what was found and its 1-based position.
 */
#include "platform/semver/semver.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace varnek {
namespace {

bool is_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) noexcept {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// A byte as it should appear in a message: quoted, or as \xNN when it cannot be shown.
std::string describe(char c) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
        return std::string{'\'', c, '\''};
    }
    constexpr char hex[] = "0123456789abcdef";
    return std::string{'\'', '\\', 'x', hex[byte >> 4], hex[byte & 0xf], '\''};
}

// Succeeds only when every character is consumed and the value fits; from_chars reports
// result_out_of_range for anything above 2^64 − 1.
std::optional<std::uint64_t> to_u64(std::string_view digits) noexcept {
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// Used once per parse: pos_ only moves forward, and text_ is a view, so the text must outlive the
// reader.
class VersionReader {
public:
    explicit VersionReader(std::string_view text) : text_(text) {}

    Result<SemanticVersion, VersionParseError> read() {
        if (text_.empty()) {
            return fail("empty version text; expected MAJOR.MINOR.PATCH");
        }
        SemanticVersion version;
        auto core = read_core(version);
        if (!core.ok()) {
            return Err{std::move(core.error())};
        }
        if (peek() == '-') {
            ++pos_;
            auto pre = read_identifiers("pre-release", [&](std::string_view id, std::size_t at) {
                return add_prerelease(version, id, at);
            });
            if (!pre.ok()) {
                return Err{std::move(pre.error())};
            }
        }
        if (peek() == '+') {
            ++pos_;
            auto build = read_identifiers("build", [&](std::string_view id, std::size_t) {
                version.build.emplace_back(id);
                return Status<VersionParseError>(Unit{});
            });
            if (!build.ok()) {
                return Err{std::move(build.error())};
            }
        }
        return version;
    }

private:
    static Err<VersionParseError> fail(std::string message) {
        return Err{VersionParseError{std::move(message)}};
    }
    // 1-based for messages: index 0 reads " at position 1".
    static std::string at(std::size_t index) { return " at position " + std::to_string(index + 1); }
    // Gives '\0' at the end, which is neither a digit nor an identifier character, so the scanning
    // loops stop there without a bounds check.
    char peek() const noexcept { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    bool at_end() const noexcept { return pos_ >= text_.size(); }

    Status<VersionParseError> read_core(SemanticVersion& version) {
        struct Field {
            const char* name;
            std::uint64_t* value;
        };
        // Naming the three fields lets one loop read them all and name the previous field in its
        // messages.
        const Field fields[] = {
            {"major", &version.major}, {"minor", &version.minor}, {"patch", &version.patch}};
        for (std::size_t i = 0; i < 3; ++i) {
            if (i > 0) {
                if (at_end()) {
                    return fail(std::string("unexpected end of text after the ") +
                                fields[i - 1].name + " version; expected '.'");
                }
                if (peek() != '.') {
                    return fail("unexpected " + describe(peek()) + at(pos_) + " after the " +
                                fields[i - 1].name + " version; expected '.'");
                }
                ++pos_;
            }
            auto number = read_number(fields[i].name);
            if (!number.ok()) {
                return Err{std::move(number.error())};
            }
            *fields[i].value = number.value();
        }
        // Example: "1.2.3x" stops with "unexpected 'x' at position 6 after the patch version…".
        if (!at_end() && peek() != '-' && peek() != '+') {
            return fail("unexpected " + describe(peek()) + at(pos_) +
                        " after the patch version; expected '-', '+' or the end of the text");
        }
        return Unit{};
    }

    Result<std::uint64_t, VersionParseError> read_number(const char* name) {
        std::size_t start = pos_;
        while (is_digit(peek())) {
            ++pos_;
        }
        std::string_view digits = text_.substr(start, pos_ - start);
        // Example: "1..3" fails here with "expected a digit for the minor version at position 3,
        // found '.'".
        if (digits.empty()) {
            return fail(std::string("expected a digit for the ") + name + " version" + at(start) +
                        ", found " + (at_end() ? "the end of the text" : describe(peek())));
        }
        // A lone "0" passes; "01" is rejected before the value is computed.
        if (digits.size() > 1 && digits[0] == '0') {
            return fail(std::string("leading zero in the ") + name + " version \"" +
                        std::string(digits) + "\"" + at(start));
        }
        auto value = to_u64(digits);
        if (!value) {
            return fail(std::string("the ") + name + " version \"" + std::string(digits) + "\"" +
                        at(start) + " does not fit in 64 bits");
        }
        return *value;
    }

    // Dot-separated identifiers up to '+' (pre-release only) or the end of the text.
    template <class Add>
    Status<VersionParseError> read_identifiers(const char* kind, Add add) {
        // Only a build list runs to the end of the text. A pre-release list also ends at '+', and
        // inside a build list '+' is an invalid character.
        bool build = std::string_view(kind) == "build";
        while (true) {
            std::size_t start = pos_;
            while (is_identifier_char(peek())) {
                ++pos_;
            }
            std::string_view id = text_.substr(start, pos_ - start);
            bool ends_list = at_end() || (!build && peek() == '+');
            if (!ends_list && peek() != '.') {
                return fail("invalid character " + describe(peek()) + at(pos_) + " in a " + kind +
                            " identifier; only 0-9, A-Z, a-z and '-' are allowed");
            }
            // Checked after the character test, so consecutive dots reach here: "1.2.3-a..b" fails
            // as an empty pre-release identifier at position 9.
            if (id.empty()) {
                return fail(std::string("empty ") + kind + " identifier" + at(start));
            }
            auto added = add(id, start);
            if (!added.ok()) {
                return added;
            }
            if (ends_list) {
                return Unit{};
            }
            ++pos_; // the '.'
        }
    }

    // All-digit identifiers become numbers (variant index 0) and must not have leading zeros.
    // Anything else, "0a" or "-" included, is kept as text (index 1) with no such rule.
    Status<VersionParseError> add_prerelease(SemanticVersion& version, std::string_view id,
                                             std::size_t start) {
        if (!std::all_of(id.begin(), id.end(), is_digit)) {
            version.pre.emplace_back().value.emplace<1>(id);
            return Unit{};
        }
        if (id.size() > 1 && id[0] == '0') {
            return fail("leading zero in the numeric pre-release identifier \"" + std::string(id) +
                        "\"" + at(start));
        }
        auto value = to_u64(id);
        if (!value) {
            return fail("the numeric pre-release identifier \"" + std::string(id) + "\"" +
                        at(start) + " does not fit in 64 bits");
        }
        version.pre.emplace_back().value.emplace<0>(*value);
        return Unit{};
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

// Numeric identifiers rank below text ones. Numbers compare by value, so 9 < 10, and texts compare
// byte by byte, so "Beta" < "alpha".
std::strong_ordering operator<=>(const PrereleaseIdentifier& a,
                                 const PrereleaseIdentifier& b) noexcept {
    if (a.value.index() != b.value.index()) {
        return a.is_numeric() ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    if (a.is_numeric()) {
        return std::get<0>(a.value) <=> std::get<0>(b.value);
    }
    return std::get<1>(a.value).compare(std::get<1>(b.value)) <=> 0;
}

// Build identifiers take no part, so "1.0.0+a" and "1.0.0+b" are equivalent without being equal;
// this is why the result is a weak_ordering.
std::weak_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) noexcept {
    if (auto c = a.major <=> b.major; c != 0) {
        return c;
    }
    if (auto c = a.minor <=> b.minor; c != 0) {
        return c;
    }
    if (auto c = a.patch <=> b.patch; c != 0) {
        return c;
    }
    // A release ranks above its pre-releases.
    if (a.pre.empty() || b.pre.empty()) {
        // true ranks above false, so the side with no pre-release is greater: 1.0.0 > 1.0.0-rc.
        // Two empty lists are equivalent.
        return a.pre.empty() <=> b.pre.empty();
    }
    // Compares element by element; when one list is a prefix of the other, the shorter ranks
    // lower: 1.0.0-alpha < 1.0.0-alpha.1.
    return std::lexicographical_compare_three_way(a.pre.begin(), a.pre.end(), b.pre.begin(),
                                                  b.pre.end());
}

std::string debug_text(const VersionParseError& error) {
    // The message is inserted as it stands, without escaping any quotes it contains.
    return "Error(\"" + error.message + "\")";
}

Result<SemanticVersion, VersionParseError> parse_version(std::string_view text) {
    return VersionReader(text).read();
}

std::string to_string(const PrereleaseIdentifier& identifier) {
    if (identifier.is_numeric()) {
        return std::to_string(std::get<0>(identifier.value));
    }
    return std::get<1>(identifier.value);
}

// Example: 1.2.3 with pre-release alpha, 1 and build x gives "1.2.3-alpha.1+x".
std::string to_string(const SemanticVersion& version) {
    std::string text = std::to_string(version.major) + '.' + std::to_string(version.minor) + '.' +
                       std::to_string(version.patch);
    for (std::size_t i = 0; i < version.pre.size(); ++i) {
        text += i == 0 ? '-' : '.';
        text += to_string(version.pre[i]);
    }
    for (std::size_t i = 0; i < version.build.size(); ++i) {
        text += i == 0 ? '+' : '.';
        text += version.build[i];
    }
    return text;
}

} // namespace varnek
