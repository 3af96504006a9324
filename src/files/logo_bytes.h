// The bytes of the logo files in plain C++, without Qt: what the editor writes in every
// type, the bits its readers find in NOL and MCN bytes, and the plain uncompressed BMP
// read by the dark-pixel rule. The logo server's gallery shares them, so that a download
// is the editor's file and an upload reads as the editor reads.
#pragma once

#include "model/logo.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// What a logo file says it holds, where it says so (NLM, NGG, NOL, NSL, NPM).
enum class Kind { unknown, operator_logo, caller_logo, startup_logo, picture_image };

// Sides of the pictures logo files hold; beyond them a header is taken as damaged. Of a
// larger picture (a photo opened as a BMP) the top-left MAX_SIDE x MAX_SIDE is kept.
inline constexpr int MAX_SIDE = 1024;

// A picture of one-bit pixels of any size up to MAX_SIDE a side: the whole of what a
// file holds, where a logo is its top-left 72 x 14.
class Picture {
public:
    Picture() = default;
    Picture(int width, int height);  // every pixel clear; sides kept within 0 to MAX_SIDE
    explicit Picture(const logo::Bitmap& logo);  // 72 x 14

    int width() const { return width_; }
    int height() const { return height_; }
    bool pixel(int x, int y) const { return on_picture(x, y) && pixels_[index(x, y)]; }
    void set_pixel(int x, int y, bool set = true)
    {
        if (on_picture(x, y))
            pixels_[index(x, y)] = set;
    }
    // The top-left 72 x 14, clear where the picture is smaller.
    logo::Bitmap top_left() const;

    bool operator==(const Picture&) const = default;

private:
    bool on_picture(int x, int y) const { return x >= 0 && x < width_ && y >= 0 && y < height_; }
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x); }
    int width_ = 0;
    int height_ = 0;
    std::vector<bool> pixels_;  // row by row
};

}  // namespace files

namespace files::bytes {

std::string nol(const logo::Bitmap& logo);  // 1030 bytes
std::string mcn(const logo::Bitmap& logo);  // 276 bytes
// A BMP of the logo's size, 1 bit per pixel, uncompressed, white with the set pixels black.
std::string bmp(const logo::Bitmap& logo);
std::string ngg(const logo::Bitmap& logo);             // 1024 bytes
std::string nlm(const logo::Bitmap& logo, Kind kind);  // 136 bytes; unknown is an operator logo
std::string otb(const logo::Bitmap& logo);             // 130 bytes, set pixels 1
std::string wbmp(const logo::Bitmap& logo);            // 130 bytes, set pixels 0 (black)
std::string xpm(const logo::Bitmap& logo);             // two colours, '.' black and '#' white
std::string png(const logo::Bitmap& logo);             // the logo's size, grey, 1 bit per pixel

// The text items of a file run together: commas and line ends dropped, every other
// byte kept as it is (one byte, one character).
std::string text_items(std::string_view file);

// Bit strings as the editor's readers find them in a file's bytes; they may come out short or odd.
std::string nol_bits(std::string_view file);
std::string mcn_bits(std::string_view file);

// An uncompressed BMP of 1, 4, 8, 16, 24 or 32 bits per pixel, placed top-left and
// unscaled on white, read by the dark-pixel rule: the whole picture, or its top-left 72 x
// 14 pixels; no value for anything else (a compressed BMP is left to the picture
// readers). Rows past the logo's 14 that the file does not hold are clear.
std::optional<Picture> plain_bmp_picture(std::string_view file);
// An uncompressed BMP whose header is whole but whose pixels the file does not hold all of:
// its sides and the bytes its pixels take and are there. No value for anything else.
struct BmpShortfall {
    std::int64_t width, height;
    std::size_t needed, held;
};
std::optional<BmpShortfall> bmp_shortfall(std::string_view file);
// Whether a GIF ends before its first picture's data does (or before any picture).
bool gif_cut_short(std::string_view file);
std::optional<logo::Bitmap> plain_bmp(std::string_view file);

}  // namespace files::bytes
