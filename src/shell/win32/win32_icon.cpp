#include "src/shell/win32/win32_icon.hpp"

#include <cstdint>
#include <vector>

namespace varnek::win32 {

HICON create_icon(const WindowIconPixels& pixels) {
    const std::size_t count = std::size_t{pixels.width} * pixels.height;
    if (count == 0 || pixels.rgba.size() < count * 4)
        return nullptr;

    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = static_cast<LONG>(pixels.width);
    header.bV5Height = -static_cast<LONG>(pixels.height); // rows top to bottom, as given
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;

    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    const HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                           DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (color == nullptr)
        return nullptr;
    auto* out = static_cast<std::uint8_t*>(bits);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* in = &pixels.rgba[i * 4];
        out[i * 4 + 0] = in[2];
        out[i * 4 + 1] = in[1];
        out[i * 4 + 2] = in[0];
        out[i * 4 + 3] = in[3];
    }
    // With an alpha channel the mask is mostly unused, but an icon needs one: all zero, so that
    // where it is used it lets the colours through. Its rows are padded to 16 bits.
    const std::vector<std::uint8_t> clear(std::size_t{(pixels.width + 15) / 16 * 2} *
                                          pixels.height);
    const HBITMAP mask = CreateBitmap(static_cast<int>(pixels.width),
                                      static_cast<int>(pixels.height), 1, 1, clear.data());
    ICONINFO info{TRUE, 0, 0, mask, color};
    const HICON icon = mask != nullptr ? CreateIconIndirect(&info) : nullptr;
    if (mask != nullptr)
        DeleteObject(mask);
    DeleteObject(color);
    return icon;
}

} // namespace varnek::win32
