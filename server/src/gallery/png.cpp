#include "gallery/png.h"

#include <zlib.h>

#include <stdexcept>

namespace server::gallery {

namespace {

// The gallery's colours: amber pixels on black, as the page itself.
constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb AMBER{0xFF, 0xB0, 0x00};

void put32(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v >> 24);
    out += static_cast<char>((v >> 16) & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}

void chunk(std::string& out, const char* type, const std::string& data)
{
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out += type;
    out += data;
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
    put32(out, static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(out.size() - start))));
}

}  // namespace

std::string two_colour_png(int width, int height, const std::function<bool(int, int)>& set, Rgb background, Rgb ink)
{
    // Each row: filter byte 0, then the pixels eight to a byte, first pixel in the top bit.
    const std::size_t row = 1 + (static_cast<std::size_t>(width) + 7) / 8;
    std::string raw(row * static_cast<std::size_t>(height), '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (set(x, y)) {
                char& byte = raw[static_cast<std::size_t>(y) * row + 1 + static_cast<std::size_t>(x) / 8];
                byte = static_cast<char>(byte | (0x80 >> (x % 8)));
            }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION)
        != Z_OK)
        throw std::runtime_error("cannot compress a picture");
    packed.resize(packed_size);

    std::string header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header += "\x01\x03";  // one bit, palette colours
    header += std::string(3, '\0');
    const std::string palette{static_cast<char>(background.r), static_cast<char>(background.g),
                              static_cast<char>(background.b), static_cast<char>(ink.r), static_cast<char>(ink.g),
                              static_cast<char>(ink.b)};

    std::string out("\x89PNG\r\n\x1A\n", 8);
    chunk(out, "IHDR", header);
    chunk(out, "PLTE", palette);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

std::string logo_png(const logo::Bitmap& logo, int scale)
{
    return two_colour_png(
        logo::WIDTH * scale, logo::HEIGHT * scale, [&](int x, int y) { return logo.pixel(x / scale, y / scale); },
        BLACK, AMBER);
}

}  // namespace server::gallery
