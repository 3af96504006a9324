// The two ways the phone packs a picture into bytes: row by row, leftmost pixel in the
// highest bit (operator and caller logos, picture messages), or in columns of eight
// rows, top pixel in the lowest bit (the startup logo); and a picture kept as text.
#pragma once

#include "model/logo.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace virtual_phone {

inline std::size_t row_bytes(int width, int height) { return (static_cast<std::size_t>(width) * height + 7) / 8; }
inline std::size_t column_bytes(int width, int height) { return static_cast<std::size_t>(width) * ((height + 7) / 8); }

std::vector<std::uint8_t> pack_rows(const logo::Bitmap& picture);
logo::Bitmap unpack_rows(std::span<const std::uint8_t> bytes, int width, int height);

std::vector<std::uint8_t> pack_columns(const logo::Bitmap& picture);
logo::Bitmap unpack_columns(std::span<const std::uint8_t> bytes, int width, int height);

// The picture of `width` x `height` that `text` holds as lines of '#' and '.'; none
// when it holds no such picture.
std::optional<logo::Bitmap> picture_from_text(std::string_view text, int width, int height);

}  // namespace virtual_phone
