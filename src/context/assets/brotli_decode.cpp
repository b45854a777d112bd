// Brotli through the system library; a platform without it supplies another file.

#include "src/context/assets/brotli_decode.hpp"

#include <brotli/decode.h>
#include <memory>

namespace varnek {

// Feeds the whole input at once and drains output into 16 KiB stack chunks, appending the written
// part of each chunk; the unique_ptr frees the decoder on every return.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stored) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    // Null allocator callbacks select the library's default allocation; if the instance cannot be
    // created, the answer is none.
    if (!decoder)
        return std::nullopt;

    std::vector<std::uint8_t> out;
    std::size_t available_in = stored.size();
    const std::uint8_t* next_in = stored.data();
    for (;;) {
        std::uint8_t chunk[16384];
        std::size_t available_out = sizeof chunk;
        std::uint8_t* next_out = chunk;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        out.insert(out.end(), chunk, next_out);
        switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            if (available_in != 0)
                return std::nullopt; // trailing bytes after the stream
            return out;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            // The chunk filled up, so the loop continues with a fresh chunk from wherever the
            // decoder left the input pointers.
            continue;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: // truncated
        case BROTLI_DECODER_RESULT_ERROR:
            return std::nullopt;
        }
    }
}

} // namespace varnek
