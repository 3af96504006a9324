// The logo: one-bit pixels, 72 x 14 for the operator logo, its bit string and hex form,
// the grid cell colours that mark a set pixel, and the dark-pixel rule for pictures.
#pragma once

#include "model/logo_kind.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace logo {

inline constexpr int WIDTH = 72;
inline constexpr int HEIGHT = 14;
inline constexpr int PIXELS = WIDTH * HEIGHT;  // 1008
inline constexpr int HEX_DIGITS = PIXELS / 4;  // 252

// Colour values pack red, green and blue as R + 256 G + 65536 B.
using Colour = std::uint32_t;

constexpr Colour rgb(int r, int g, int b)
{
    return static_cast<Colour>(r) + 256u * static_cast<Colour>(g) + 65536u * static_cast<Colour>(b);
}

// Near-black marks a set cell: plain black is 0, which means "no colour of its own".
inline constexpr Colour SET_COLOUR = rgb(0, 0, 1);

// Reading test: any colour of its own counts as set.
constexpr bool cell_is_set(Colour c) { return c != 0; }

// Toggling test: SET_COLOUR becomes clear, anything else becomes SET_COLOUR.
constexpr Colour toggled(Colour c) { return c == SET_COLOUR ? 0 : SET_COLOUR; }

// A picture's pixel is dark (set) below 1000000.
constexpr bool is_dark(Colour c) { return c < 1000000u; }

// Bit string of a hex form. Only upper-case hex digits among the first 252
// characters count; anything else is skipped, so malformed input comes out short.
std::string from_hex_to_bin(std::string_view hex);

// Whether hex is a whole hex form: 252 upper-case digits, every one of which
// from_hex_to_bin reads.
bool is_whole_hex(std::string_view hex);

// Hex form of a bit string: 252 upper-case digits. A missing character or any
// character other than '1' counts as 0.
std::string from_bin_to_hex(std::string_view bits);

// A network code as operator logos carry it: three digits of country, a blank and
// two digits of network ("230 02").
bool is_network_code(std::string_view code);

// A logo's size in pixels; the operator logo's unless told otherwise.
struct Size {
    int width = WIDTH;
    int height = HEIGHT;
    bool operator==(const Size&) const = default;
};

// One logo: 72 x 14 pixels unless made with another size (at most MAX_WIDTH x MAX_HEIGHT,
// see logo_kind.h). Pixels off the logo read as clear and ignore writes.
class Bitmap {
public:
    Bitmap() : Bitmap(WIDTH, HEIGHT) {}  // the operator logo's size, every pixel clear
    // Throws std::invalid_argument for a size that no kind holds.
    Bitmap(int width, int height);
    explicit Bitmap(Size size) : Bitmap(size.width, size.height) {}

    // Pixel k is set where character k is '1'; missing or other characters are clear.
    static Bitmap from_bits(std::string_view bits);
    static Bitmap from_bits(std::string_view bits, int width, int height);
    // The hex form as from_hex_to_bin reads it: a short or malformed form leaves the rest clear.
    static Bitmap from_hex(std::string_view hex);

    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {width_, height_}; }
    bool same_size(const Bitmap& other) const { return width_ == other.width_ && height_ == other.height_; }

    std::string bits() const;  // width x height characters '0' and '1': 1008 for an operator logo
    std::string hex() const;   // 252 upper-case hex digits for an operator logo; the last one padded with 0

    bool pixel(int x, int y) const
    {
        if (!on_logo(x, y))
            return false;
        const auto k = index(x, y);
        return (words_[k / 64] >> (k % 64)) & 1u;
    }
    void set_pixel(int x, int y, bool set = true)
    {
        if (!on_logo(x, y))
            return;
        const auto k = index(x, y);
        const std::uint64_t bit = std::uint64_t{1} << (k % 64);
        if (set)
            words_[k / 64] |= bit;
        else
            words_[k / 64] &= ~bit;
    }
    void invert();
    // Pixels of other that lie on this logo are set here too.
    Bitmap& operator|=(const Bitmap& other);
    // The pixels where two logos differ. Logos of different sizes differ everywhere:
    // the result is a's size with every pixel set.
    friend Bitmap operator^(const Bitmap& a, const Bitmap& b);
    bool empty() const;
    int count() const;
    // Calls f(x, y) for each set pixel, row by row, at a cost that follows the set pixels
    // rather than the logo's size.
    template <class F>
    void for_each_set(F f) const
    {
        for (std::size_t i = 0; i < words_.size(); ++i)
            for (std::uint64_t w = words_[i]; w != 0; w &= w - 1) {
                const int k = static_cast<int>(i * 64) + std::countr_zero(w);
                f(k % width_, k / width_);
            }
    }

    bool operator==(const Bitmap&) const = default;

private:
    bool on_logo(int x, int y) const { return x >= 0 && x < width_ && y >= 0 && y < height_; }
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y * width_ + x); }
    void clear_tail();  // bits past width x height stay 0, so whole-word tests hold
    int width_ = WIDTH;
    int height_ = HEIGHT;
    std::vector<std::uint64_t> words_;
};

// The logo as text: one line per row, '#' set and '.' clear, each ended by '\n'.
std::string text_picture(const Bitmap& logo);
// The logo of such a text, whatever its size; none when it is not one (rows of
// different lengths, other characters, larger than any kind).
std::optional<Bitmap> bitmap_from_text_picture(std::string_view text);

// The logo as text: 14 lines of 72 characters, '#' set and '.' clear, each ended by '\n'.
std::string text_picture(std::string_view bits);
// The bit string of such a text, or empty when it is not one.
std::string bits_from_text_picture(std::string_view text);

}  // namespace logo
