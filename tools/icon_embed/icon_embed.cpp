// Build-time tool: decodes a PNG to 8-bit RGBA and writes it as a C++ source that defines
// window_icon_pixels(), so the program's window icon is exactly the icon file.
//
// Usage: varnek_icon_embed <input.png> <output.cpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <png.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <input.png> <output.cpp>\n", argv[0]);
        return 2;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, argv[1])) {
        std::fprintf(stderr, "%s: %s\n", argv[1], image.message);
        return 1;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], image.message);
        return 1;
    }

    std::ofstream out(argv[2], std::ios::binary);
    out << "// Generated from " << argv[1] << " by varnek_icon_embed; do not edit.\n\n"
        << "#include \"src/context/window_icon.hpp\"\n\n"
        << "namespace varnek {\nnamespace {\n\n"
        << "static_assert(WINDOW_ICON_WIDTH == " << image.width
        << " && WINDOW_ICON_HEIGHT == " << image.height
        << ", \"the icon file does not have the window icon's size\");\n\n"
        << "constexpr std::uint8_t PIXELS[" << pixels.size() << "] = {";
    for (std::size_t i = 0; i < pixels.size(); ++i)
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(pixels[i]) << ",";
    out << "\n};\n\n} // namespace\n\n"
        << "std::span<const std::uint8_t> window_icon_pixels() noexcept { return PIXELS; }\n\n"
        << "} // namespace varnek\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
