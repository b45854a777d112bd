// The URL parser's state machine, one function per state, as the URL standard lays it out.

#include "platform/url/host.hpp"
#include "platform/url/percent_encoding.hpp"
#include "platform/url/url.hpp"
#include "platform/url/url_record.hpp"
#include "platform/url/utf8.hpp"

#include <optional>

namespace varnek {
namespace {

using url_detail::EncodeSet;
using url_detail::UrlRecord;

// current() returns bytes as 0 to 255, so -1 never matches a real byte.
constexpr int eof = -1;

bool is_alpha(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
char to_lower(int c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
}

// Two characters: a letter followed by ':' or '|', as in "c:" or "C|".
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s) {
    return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
           (s.size() == 2 || std::string_view("/\\?#").find(s[2]) != std::string_view::npos);
}

// The second argument must already be lower-case; only the first one is folded.
bool ascii_iequals(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_lower(a[i]) != lower[i]) {
            return false;
        }
    }
    return true;
}

// Percent-encoded dots match in either case, so "%2E" counts as a single dot.
bool is_single_dot(std::string_view s) {
    return s == "." || ascii_iequals(s, "%2e");
}

bool is_double_dot(std::string_view s) {
    return s == ".." || ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.") ||
           ascii_iequals(s, "%2e%2e");
}

// Leading and trailing C0 controls and spaces go, and so do tabs and newlines anywhere. Plain
// ASCII without tabs or newlines, the usual input, is its own result: a view of it, no copy.
std::string_view preprocess(std::string_view input, std::string& storage) {
    // Every byte up to 0x20 counts here, so the space and all C0 controls are trimmed from both
    // ends.
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
        input.remove_prefix(1);
    }
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
        input.remove_suffix(1);
    }
    bool plain = true;
    for (char c : input) {
        plain =
            plain && static_cast<unsigned char>(c) < 0x80 && c != '\t' && c != '\n' && c != '\r';
    }
    // Plain input needs neither removal nor UTF-8 repair, so the trimmed view is returned without
    // copying.
    if (plain) {
        return input;
    }
    std::string out;
    out.reserve(input.size());
    for (char c : input) {
        if (c != '\t' && c != '\n' && c != '\r') {
            out += c;
        }
    }
    // The result lives in the caller's storage, and the returned view points into it.
    storage = url_detail::valid_utf8(out);
    return storage;
}

enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// Used once: constructed with the input and an optional base record, then run() is called one
// time. All progress is held in the members below, which the state functions share.
class Parser {
public:
    Parser(std::string_view input, const UrlRecord* base)
        : input_(preprocess(input, storage_)), base_(base) {}

    Result<UrlRecord, UrlParseError> run() {
        // Runs input_.size() + 1 times; the last step receives eof. States steer the loop through
        // pointer_. back_up() hands the same byte to the next state, setting it to -1 restarts
        // from the first byte, and ++pointer_ skips one byte.
        for (pointer_ = 0; pointer_ <= static_cast<std::ptrdiff_t>(input_.size()); ++pointer_) {
            if (auto failure = step(current())) {
                return Err{*failure};
            }
        }
        return std::move(url_);
    }

private:
    using Step = std::optional<UrlParseError>;

    // Bytes at or above 0x80 come back as positive values, so they stay apart from eof.
    int current() const {
        return pointer_ < static_cast<std::ptrdiff_t>(input_.size())
                   ? static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)])
                   : eof;
    }
    // What follows the current code point.
    std::string_view remaining() const {
        // Empty once the pointer is on the last byte or past it.
        auto next = static_cast<std::size_t>(pointer_ + 1);
        return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view{};
    }
    std::string_view from_pointer() const {
        auto at = static_cast<std::size_t>(pointer_);
        return at < input_.size() ? std::string_view(input_).substr(at) : std::string_view{};
    }
    void back_up() { --pointer_; }
    // Reads the scheme already stored in url_. Until a scheme is set this is false, so '\' is not
    // yet a slash.
    bool special() const { return url_.special(); }
    // "/" always ends a segment; "\" does too in special URLs.
    bool is_slash(int c) const { return c == '/' || (special() && c == '\\'); }
    // Characters that end the authority, host and port states.
    bool ends_authority(int c) const { return c == eof || c == '?' || c == '#' || is_slash(c); }

    Step step(int c) {
        switch (state_) {
        case State::SchemeStart:
            return scheme_start(c);
        case State::Scheme:
            return scheme(c);
        case State::NoScheme:
            return no_scheme(c);
        case State::SpecialRelativeOrAuthority:
            return special_relative_or_authority(c);
        case State::PathOrAuthority:
            return path_or_authority(c);
        case State::Relative:
            return relative(c);
        case State::RelativeSlash:
            return relative_slash(c);
        case State::SpecialAuthoritySlashes:
            return special_authority_slashes(c);
        case State::SpecialAuthorityIgnoreSlashes:
            return special_authority_ignore_slashes(c);
        case State::Authority:
            return authority(c);
        case State::Host:
            return host(c);
        case State::Port:
            return port(c);
        case State::File:
            return file(c);
        case State::FileSlash:
            return file_slash(c);
        case State::FileHost:
            return file_host(c);
        case State::PathStart:
            return path_start(c);
        case State::Path:
            return path(c);
        case State::OpaquePath:
            return opaque_path(c);
        case State::Query:
            return query(c);
        case State::Fragment:
            return fragment(c);
        }
        return std::nullopt;
    }

    Step scheme_start(int c) {
        if (is_alpha(c)) {
            buffer_ += to_lower(c);
            state_ = State::Scheme;
        } else {
            state_ = State::NoScheme;
            back_up();
        }
        return std::nullopt;
    }

    Step scheme(int c) {
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
            buffer_ += to_lower(c);
            return std::nullopt;
        }
        if (c != ':') {
            // Not a scheme after all: read the whole input again as a relative reference.
            buffer_.clear();
            state_ = State::NoScheme;
            // The loop's increment makes this 0, so the whole input is read again from the start
            // in NoScheme.
            pointer_ = -1;
            return std::nullopt;
        }
        url_.scheme = std::move(buffer_);
        buffer_.clear();
        if (url_.scheme == "file") {
            state_ = State::File;
        } else if (special() && base_ && base_->scheme == url_.scheme) {
            state_ = State::SpecialRelativeOrAuthority;
        } else if (special()) {
            state_ = State::SpecialAuthoritySlashes;
        } else if (remaining().starts_with('/')) {
            state_ = State::PathOrAuthority;
            // Skips the '/' that remaining() just checked, so path_or_authority sees the byte
            // after it. A second '/' there means an authority.
            ++pointer_;
        } else {
            // An opaque path starts out present and empty, so "foo:" has an empty opaque path.
            url_.opaque_path.emplace();
            state_ = State::OpaquePath;
        }
        return std::nullopt;
    }

    Step no_scheme(int c) {
        if (!base_) {
            return UrlParseError::RelativeUrlWithoutBase;
        }
        // Against an opaque base only a lone fragment such as "#x" resolves. It keeps the base's
        // scheme, path and query.
        if (base_->opaque_path) {
            if (c != '#') {
                return UrlParseError::RelativeUrlWithCannotBeABaseBase;
            }
            url_.scheme = base_->scheme;
            url_.opaque_path = base_->opaque_path;
            url_.query = base_->query;
            url_.fragment.emplace();
            state_ = State::Fragment;
            return std::nullopt;
        }
        state_ = base_->scheme == "file" ? State::File : State::Relative;
        back_up();
        return std::nullopt;
    }

    Step special_relative_or_authority(int c) {
        if (c == '/' && remaining().starts_with('/')) {
            state_ = State::SpecialAuthorityIgnoreSlashes;
            // Skips the first '/', and the loop's increment skips the second.
            ++pointer_;
        } else {
            state_ = State::Relative;
            back_up();
        }
        return std::nullopt;
    }

    Step path_or_authority(int c) {
        if (c == '/') {
            state_ = State::Authority;
        } else {
            state_ = State::Path;
            back_up();
        }
        return std::nullopt;
    }

    void copy_authority_from_base() {
        url_.username = base_->username;
        url_.password = base_->password;
        url_.host = base_->host;
        url_.port = base_->port;
    }

    // An empty reference keeps the base's path and query but not its fragment. Other text drops
    // the query and the base's last segment, then is parsed as a path.
    Step relative(int c) {
        url_.scheme = base_->scheme;
        if (is_slash(c)) {
            state_ = State::RelativeSlash;
            return std::nullopt;
        }
        copy_authority_from_base();
        url_.path = base_->path;
        url_.query = base_->query;
        if (c == '?') {
            url_.query.emplace();
            state_ = State::Query;
        } else if (c == '#') {
            url_.fragment.emplace();
            state_ = State::Fragment;
        } else if (c != eof) {
            url_.query.reset();
            shorten_path();
            state_ = State::Path;
            back_up();
        }
        return std::nullopt;
    }

    // "//" starts a new authority. A single slash followed by other text is an absolute path under
    // the base's authority.
    Step relative_slash(int c) {
        if (special() && (c == '/' || c == '\\')) {
            state_ = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
            state_ = State::Authority;
        } else {
            copy_authority_from_base();
            state_ = State::Path;
            back_up();
        }
        return std::nullopt;
    }

    Step special_authority_slashes(int c) {
        state_ = State::SpecialAuthorityIgnoreSlashes;
        // Special URLs accept any number of slashes, including none. This only skips a leading
        // "//"; the next state consumes any further slashes and backslashes.
        if (c == '/' && remaining().starts_with('/')) {
            ++pointer_;
        } else {
            back_up();
        }
        return std::nullopt;
    }

    Step special_authority_ignore_slashes(int c) {
        if (c != '/' && c != '\\') {
            state_ = State::Authority;
            back_up();
        }
        return std::nullopt;
    }

    Step authority(int c) {
        if (c == '@') {
            // Only the last "@" ends the credentials; earlier ones belong to them.
            if (at_sign_seen_) {
                // The previous part is already stored, so the '@' that ended it goes back in front
                // of the new part. "a@b@h" gives the username "a" and then "a%40b".
                buffer_.insert(0, "%40");
            }
            at_sign_seen_ = true;
            for (char b : buffer_) {
                // Only the first ':' of all the credentials splits username from password.
                // password_token_seen_ stays set across later '@' signs.
                if (b == ':' && !password_token_seen_) {
                    password_token_seen_ = true;
                    continue;
                }
                auto& target = password_token_seen_ ? url_.password : url_.username;
                url_detail::append_percent_encoded(target, std::string_view(&b, 1),
                                                   EncodeSet::Userinfo);
            }
            buffer_.clear();
            return std::nullopt;
        }
        if (ends_authority(c)) {
            if (at_sign_seen_ && buffer_.empty()) {
                return UrlParseError::EmptyHost;
            }
            pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
            buffer_.clear();
            state_ = State::Host;
            return std::nullopt;
        }
        buffer_ += static_cast<char>(c);
        return std::nullopt;
    }

    Step set_host_from_buffer() {
        // Non-special hosts are parsed as opaque, the one case where parse_host accepts empty
        // input. The callers reject an empty buffer on every other path.
        auto host = url_detail::parse_host(buffer_, !special());
        if (!host.ok()) {
            return host.error();
        }
        url_.host = std::move(host.value());
        buffer_.clear();
        return std::nullopt;
    }

    Step host(int c) {
        // Inside brackets a ':' belongs to the IPv6 address, not to the port.
        if (c == ':' && !inside_brackets_) {
            if (buffer_.empty()) {
                return UrlParseError::EmptyHost;
            }
            state_ = State::Port;
            return set_host_from_buffer();
        }
        if (ends_authority(c)) {
            back_up();
            if (special() && buffer_.empty()) {
                return UrlParseError::EmptyHost;
            }
            state_ = State::PathStart;
            return set_host_from_buffer();
        }
        if (c == '[') {
            inside_brackets_ = true;
        } else if (c == ']') {
            inside_brackets_ = false;
        }
        buffer_ += static_cast<char>(c);
        return std::nullopt;
    }

    Step port(int c) {
        if (is_digit(c)) {
            // Leading zeros are allowed; the value only needs to stay below 65536.
            port_value_ = std::min(port_value_ * 10 + static_cast<std::uint32_t>(c - '0'),
                                   std::uint32_t{0x10000});
            buffer_ += static_cast<char>(c);
            return std::nullopt;
        }
        if (!ends_authority(c)) {
            return UrlParseError::InvalidPort;
        }
        if (!buffer_.empty()) {
            if (port_value_ > 0xFFFF) {
                return UrlParseError::InvalidPort;
            }
            auto value = static_cast<std::uint16_t>(port_value_);
            if (url_detail::default_port(url_.scheme) == value) {
                url_.port.reset();
            } else {
                url_.port = value;
            }
            buffer_.clear();
        }
        state_ = State::PathStart;
        back_up();
        return std::nullopt;
    }

    // Without a base, or with a non-file base, the input is read as a path with an empty host.
    Step file(int c) {
        url_.scheme = "file";
        url_.host = std::string();
        if (c == '/' || c == '\\') {
            state_ = State::FileSlash;
            return std::nullopt;
        }
        if (base_ && base_->scheme == "file") {
            url_.host = base_->host;
            url_.path = base_->path;
            url_.query = base_->query;
            if (c == '?') {
                url_.query.emplace();
                state_ = State::Query;
                return std::nullopt;
            }
            if (c == '#') {
                url_.fragment.emplace();
                state_ = State::Fragment;
                return std::nullopt;
            }
            if (c == eof) {
                return std::nullopt;
            }
            url_.query.reset();
            // A reference that starts with a drive letter replaces the base's path entirely.
            // Otherwise the base's last segment is removed.
            if (!starts_with_windows_drive_letter(from_pointer())) {
                shorten_path();
            } else {
                url_.path.clear();
            }
        }
        state_ = State::Path;
        back_up();
        return std::nullopt;
    }

    Step file_slash(int c) {
        if (c == '/' || c == '\\') {
            state_ = State::FileHost;
            return std::nullopt;
        }
        if (base_ && base_->scheme == "file") {
            url_.host = base_->host;
            // A single-slash reference keeps the base's normalised drive letter as its first
            // segment, unless the reference names its own drive.
            if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path.empty() &&
                is_normalized_windows_drive_letter(base_->path[0])) {
                url_.path.push_back(base_->path[0]);
            }
        }
        state_ = State::Path;
        back_up();
        return std::nullopt;
    }

    Step file_host(int c) {
        if (c != eof && c != '/' && c != '\\' && c != '?' && c != '#') {
            buffer_ += static_cast<char>(c);
            return std::nullopt;
        }
        back_up();
        if (is_windows_drive_letter(buffer_)) {
            // "file://c:/" names a drive, not a host; the buffer becomes the first segment.
            state_ = State::Path;
            return std::nullopt;
        }
        state_ = State::PathStart;
        if (buffer_.empty()) {
            url_.host = std::string();
            return std::nullopt;
        }
        auto failure = set_host_from_buffer();
        if (!failure && url_.host == "localhost") {
            url_.host = std::string();
        }
        return failure;
    }

    // Special URLs always get a path, with one leading slash or backslash consumed. Non-special
    // ones with a query, fragment or end right after the host keep an empty path.
    Step path_start(int c) {
        if (special()) {
            state_ = State::Path;
            if (c != '/' && c != '\\') {
                back_up();
            }
        } else if (c == '?') {
            url_.query.emplace();
            state_ = State::Query;
        } else if (c == '#') {
            url_.fragment.emplace();
            state_ = State::Fragment;
        } else if (c != eof) {
            state_ = State::Path;
            if (c != '/') {
                back_up();
            }
        }
        return std::nullopt;
    }

    Step path(int c) {
        if (c != eof && !is_slash(c) && c != '?' && c != '#') {
            append_current(buffer_, EncodeSet::Path);
            return std::nullopt;
        }
        // ".." removes the last segment. When it ends the path, an empty segment is added so a
        // trailing slash remains: "/a/b/.." gives ["a", ""], which serialises as "/a/". A final
        // "." likewise turns "/a/." into "/a/".
        if (is_double_dot(buffer_)) {
            shorten_path();
            if (!is_slash(c)) {
                url_.path.emplace_back();
            }
        } else if (is_single_dot(buffer_)) {
            if (!is_slash(c)) {
                url_.path.emplace_back();
            }
        } else {
            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
                // A drive letter as the first segment of a file URL is normalised, so "c|" becomes
                // "c:".
                buffer_[1] = ':';
            }
            url_.path.push_back(buffer_);
        }
        buffer_.clear();
        if (c == '?') {
            url_.query.emplace();
            state_ = State::Query;
        } else if (c == '#') {
            url_.fragment.emplace();
            state_ = State::Fragment;
        }
        return std::nullopt;
    }

    Step opaque_path(int c) {
        if (c == '?') {
            url_.query.emplace();
            state_ = State::Query;
        } else if (c == '#') {
            url_.fragment.emplace();
            state_ = State::Fragment;
        } else if (c == ' ') {
            // Escaped before "?" or "#", so that dropping those later cannot leave it trailing.
            bool before_delimiter = remaining().starts_with('?') || remaining().starts_with('#');
            *url_.opaque_path += before_delimiter ? "%20" : " ";
        } else if (c != eof) {
            append_current(*url_.opaque_path, EncodeSet::C0Control);
        }
        return std::nullopt;
    }

    // Bytes are collected raw and encoded all at once at '#' or the end. The set depends on
    // whether the scheme is special.
    Step query(int c) {
        if (c == '#' || c == eof) {
            url_detail::append_percent_encoded(
                *url_.query, buffer_, special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
            buffer_.clear();
            if (c == '#') {
                url_.fragment.emplace();
                state_ = State::Fragment;
            }
        } else {
            buffer_ += static_cast<char>(c);
        }
        return std::nullopt;
    }

    Step fragment(int c) {
        if (c != eof) {
            append_current(*url_.fragment, EncodeSet::Fragment);
        }
        return std::nullopt;
    }

    // Encodes one input byte at a time. Each byte of a multi-byte UTF-8 sequence is at least 0x80,
    // so it gets its own "%XX".
    void append_current(std::string& out, EncodeSet set) {
        url_detail::append_percent_encoded(
            out, std::string_view(input_).substr(static_cast<std::size_t>(pointer_), 1), set);
    }

    // A file URL's lone normalised drive letter is never removed, so ".." cannot climb above "c:".
    void shorten_path() {
        if (url_.scheme == "file" && url_.path.size() == 1 &&
            is_normalized_windows_drive_letter(url_.path[0])) {
            return;
        }
        if (!url_.path.empty()) {
            url_.path.pop_back();
        }
    }

    // Must be declared before input_. The constructor passes it to preprocess in input_'s
    // initializer, and input_ may then be a view into it.
    std::string storage_; // the preprocessed input, when it differs from the given one
    std::string_view input_;
    const UrlRecord* base_;
    UrlRecord url_;
    State state_ = State::SchemeStart;
    std::string buffer_;
    std::ptrdiff_t pointer_ = 0;
    // The port value parsed so far, already clamped at 0x10000.
    std::uint32_t port_value_ = 0;
    // Set by the first '@', after which an empty host is an error and later '@' signs become
    // "%40".
    bool at_sign_seen_ = false;
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;
};

// Only a fully parsed record is serialised. Its failure (Overflow) is returned just as a parse
// error would be.
Result<ParsedUrl, UrlParseError> parse_with(std::string_view input, const UrlRecord* base) {
    auto record = Parser(input, base).run();
    if (!record.ok()) {
        return Err{record.error()};
    }
    return UrlSerializer::serialise(record.value());
}

} // namespace

Result<ParsedUrl, UrlParseError> parse_url(std::string_view input) {
    return parse_with(input, nullptr);
}

Result<ParsedUrl, UrlParseError> parse_url(std::string_view input, const ParsedUrl& base) {
    // The base is rebuilt into a record on every call, and that record lives only for this call.
    auto record = UrlSerializer::record_of(base);
    return parse_with(input, &record);
}

} // namespace varnek
