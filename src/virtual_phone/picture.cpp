#include "virtual_phone/picture.h"

namespace virtual_phone {

namespace {
std::size_t at(const Picture& p, int x, int y) { return static_cast<std::size_t>(y) * p.width + x; }
}  // namespace

Picture blank_picture(int width, int height)
{
    return {width, height, std::string(static_cast<std::size_t>(width) * height, '0')};
}

std::string text_of(const Picture& picture)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(picture.width + 1) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x)
            out.push_back(picture.bits[at(picture, x, y)] == '1' ? '#' : '.');
        out.push_back('\n');
    }
    return out;
}

std::optional<Picture> picture_from_text(std::string_view text, int width, int height)
{
    Picture picture{width, height, {}};
    picture.bits.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        if (line.size() != static_cast<std::size_t>(width)) return std::nullopt;
        for (char c : line) {
            if (c != '#' && c != '.') return std::nullopt;
            picture.bits.push_back(c == '#' ? '1' : '0');
        }
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return picture;
}

std::vector<std::uint8_t> pack_rows(const Picture& picture)
{
    std::vector<std::uint8_t> out(row_bytes(picture.width, picture.height), 0);
    for (std::size_t i = 0; i < picture.bits.size(); ++i)
        if (picture.bits[i] == '1') out[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    return out;
}

Picture unpack_rows(std::span<const std::uint8_t> bytes, int width, int height)
{
    Picture picture = blank_picture(width, height);
    for (std::size_t i = 0; i < picture.bits.size() && i / 8 < bytes.size(); ++i)
        if (bytes[i / 8] & (0x80 >> (i % 8))) picture.bits[i] = '1';
    return picture;
}

std::vector<std::uint8_t> pack_columns(const Picture& picture)
{
    std::vector<std::uint8_t> out(column_bytes(picture.width, picture.height), 0);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.bits[at(picture, x, y)] == '1')
                out[static_cast<std::size_t>(y / 8) * picture.width + x] |= static_cast<std::uint8_t>(1 << (y % 8));
    return out;
}

Picture unpack_columns(std::span<const std::uint8_t> bytes, int width, int height)
{
    Picture picture = blank_picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t byte = static_cast<std::size_t>(y / 8) * width + x;
            if (byte < bytes.size() && bytes[byte] & (1 << (y % 8))) picture.bits[at(picture, x, y)] = '1';
        }
    return picture;
}

}  // namespace virtual_phone
