// The bytes of the logo files in plain C++, without Qt: what the editor writes as
// NOL, MCN and BMP, the bits its readers find in NOL and MCN bytes, and the plain
// uncompressed BMP read by the dark-pixel rule. The logo server's gallery shares
// them, so that a download is the editor's file and an upload reads as the editor reads.
#pragma once

#include "model/logo.h"

#include <optional>
#include <string>
#include <string_view>

namespace files::bytes {

std::string nol(const logo::Bitmap& logo);  // 1030 bytes
std::string mcn(const logo::Bitmap& logo);  // 276 bytes
// A 72 x 14 BMP, 1 bit per pixel, uncompressed, white with the set pixels black.
std::string bmp(const logo::Bitmap& logo);

// The text items of a file run together: commas and line ends dropped, every other
// byte kept as it is (one byte, one character).
std::string text_items(std::string_view file);

// Bit strings as the editor's readers find them in a file's bytes; they may come out short or odd.
std::string nol_bits(std::string_view file);
std::string mcn_bits(std::string_view file);

// An uncompressed BMP of 1, 4, 8, 16, 24 or 32 bits per pixel, placed top-left and
// unscaled on white, its top-left 72 x 14 pixels read by the dark-pixel rule; no
// value for anything else (a compressed BMP is left to the picture readers).
std::optional<logo::Bitmap> plain_bmp(std::string_view file);

}  // namespace files::bytes
