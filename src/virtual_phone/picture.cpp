#include "virtual_phone/picture.h"

namespace virtual_phone {

std::vector<std::uint8_t> pack_rows(const logo::Bitmap& picture)
{
    std::vector<std::uint8_t> out(row_bytes(picture.width(), picture.height()), 0);
    for (int y = 0, i = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x, ++i)
            if (picture.pixel(x, y)) out[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    return out;
}

logo::Bitmap unpack_rows(std::span<const std::uint8_t> bytes, int width, int height)
{
    logo::Bitmap picture(width, height);
    for (int y = 0, i = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, ++i)
            if (static_cast<std::size_t>(i / 8) < bytes.size() && bytes[static_cast<std::size_t>(i / 8)] & (0x80 >> (i % 8)))
                picture.set_pixel(x, y);
    return picture;
}

std::vector<std::uint8_t> pack_columns(const logo::Bitmap& picture)
{
    std::vector<std::uint8_t> out(column_bytes(picture.width(), picture.height()), 0);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y))
                out[static_cast<std::size_t>(y / 8) * picture.width() + x] |= static_cast<std::uint8_t>(1 << (y % 8));
    return out;
}

logo::Bitmap unpack_columns(std::span<const std::uint8_t> bytes, int width, int height)
{
    logo::Bitmap picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t byte = static_cast<std::size_t>(y / 8) * width + x;
            if (byte < bytes.size() && bytes[byte] & (1 << (y % 8))) picture.set_pixel(x, y);
        }
    return picture;
}

std::optional<logo::Bitmap> picture_from_text(std::string_view text, int width, int height)
{
    auto picture = logo::bitmap_from_text_picture(text);
    if (!picture || picture->width() != width || picture->height() != height) return std::nullopt;
    return picture;
}

}  // namespace virtual_phone
