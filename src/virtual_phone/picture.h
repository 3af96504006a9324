// A picture the phone keeps or is sent, of any size up to its largest screen, and
// the two ways the phone packs one into bytes: row by row, leftmost pixel in the
// highest bit (operator and caller logos, picture messages), or in columns of eight
// rows, top pixel in the lowest bit (the startup logo).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace virtual_phone {

struct Picture {
    int width = 0;
    int height = 0;
    std::string bits;  // width * height '0'/'1', row by row

    bool operator==(const Picture&) const = default;
};

Picture blank_picture(int width, int height);

// One line of '#' (set) and '.' (clear) a row, each ended by '\n'.
std::string text_of(const Picture& picture);
// The picture of `height` such lines of `width` characters at the start of `text`;
// nullopt when they are not there.
std::optional<Picture> picture_from_text(std::string_view text, int width, int height);

// Row by row: width * height / 8 bytes, rounded up.
std::vector<std::uint8_t> pack_rows(const Picture& picture);
Picture unpack_rows(std::span<const std::uint8_t> bytes, int width, int height);

// In columns of eight rows: width * ceil(height / 8) bytes.
std::vector<std::uint8_t> pack_columns(const Picture& picture);
Picture unpack_columns(std::span<const std::uint8_t> bytes, int width, int height);

inline std::size_t row_bytes(int width, int height) { return (static_cast<std::size_t>(width) * height + 7) / 8; }
inline std::size_t column_bytes(int width, int height) { return static_cast<std::size_t>(width) * ((height + 7) / 8); }

}  // namespace virtual_phone
