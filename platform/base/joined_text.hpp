#pragma once

// Compile-time texts composed of named pieces, so a composed constant keeps naming its pieces.
// Each value is followed by a NUL in its storage, so data() may go to a C interface.

#include <array>
#include <cstddef>
#include <string_view>

namespace varnek {

template <const std::string_view&... Pieces>
struct JoinedText {
private:
    static constexpr std::size_t size = (Pieces.size() + ... + 0);
    static constexpr std::array<char, size + 1> buffer = [] {
        std::array<char, size + 1> out{};
        std::size_t at = 0;
        ((Pieces.copy(out.data() + at, Pieces.size()), at += Pieces.size()), ...);
        return out;
    }();

public:
    static constexpr std::string_view value{buffer.data(), size};
};

template <const std::string_view&... Pieces>
inline constexpr std::string_view joined_text = JoinedText<Pieces...>::value;

template <const std::string_view& Text>
struct LowerCasedText {
private:
    static constexpr std::array<char, Text.size() + 1> buffer = [] {
        std::array<char, Text.size() + 1> out{};
        for (std::size_t i = 0; i < Text.size(); ++i) {
            const char c = Text[i];
            out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return out;
    }();

public:
    static constexpr std::string_view value{buffer.data(), Text.size()};
};

template <std::size_t Number>
struct DecimalText {
private:
    static constexpr std::size_t digits = [] {
        std::size_t count = 1;
        for (std::size_t rest = Number / 10; rest != 0; rest /= 10)
            ++count;
        return count;
    }();
    static constexpr std::array<char, digits + 1> buffer = [] {
        std::array<char, digits + 1> out{};
        std::size_t rest = Number;
        for (std::size_t i = digits; i-- > 0; rest /= 10)
            out[i] = static_cast<char>('0' + rest % 10);
        return out;
    }();

public:
    static constexpr std::string_view value{buffer.data(), digits};
};

// Number in decimal digits.
template <std::size_t Number>
inline constexpr std::string_view decimal_text = DecimalText<Number>::value;

// Text with its ASCII capitals made small.
template <const std::string_view& Text>
inline constexpr std::string_view lower_cased_text = LowerCasedText<Text>::value;

} // namespace varnek
