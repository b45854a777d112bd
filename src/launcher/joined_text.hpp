#pragma once

// Compile-time concatenation of named texts, so a composed constant keeps naming its pieces.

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

} // namespace varnek
