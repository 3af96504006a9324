// The operator logo: 72 x 14 one-bit pixels, its bit string and hex form,
// the grid cell colours that mark a set pixel, and the dark-pixel rule for pictures.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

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

// Hex form of a bit string: 252 upper-case digits. A missing character or any
// character other than '1' counts as 0.
std::string from_bin_to_hex(std::string_view bits);

// A network code as operator logos carry it: three digits of country, a blank and
// two digits of network ("230 02").
bool is_network_code(std::string_view code);

// One logo: exactly 72 x 14 pixels. Pixels off the logo read as clear and ignore writes.
class Bitmap {
public:
    Bitmap() = default;  // every pixel clear

    // Pixel k is set where character k is '1'; missing or other characters are clear.
    static Bitmap from_bits(std::string_view bits);
    // The hex form as from_hex_to_bin reads it: a short or malformed form leaves the rest clear.
    static Bitmap from_hex(std::string_view hex);

    std::string bits() const;  // 1008 characters '0' and '1'
    std::string hex() const;   // 252 upper-case hex digits

    bool pixel(int x, int y) const { return on_logo(x, y) && pixels_[index(x, y)]; }
    void set_pixel(int x, int y, bool set = true)
    {
        if (on_logo(x, y))
            pixels_[index(x, y)] = set;
    }
    void invert() { pixels_.flip(); }
    Bitmap& operator|=(const Bitmap& other)
    {
        pixels_ |= other.pixels_;
        return *this;
    }
    // The pixels where two logos differ.
    friend Bitmap operator^(const Bitmap& a, const Bitmap& b)
    {
        Bitmap d;
        d.pixels_ = a.pixels_ ^ b.pixels_;
        return d;
    }
    bool empty() const { return pixels_.none(); }
    int count() const { return static_cast<int>(pixels_.count()); }

    bool operator==(const Bitmap&) const = default;

private:
    static constexpr bool on_logo(int x, int y) { return x >= 0 && x < WIDTH && y >= 0 && y < HEIGHT; }
    static constexpr std::size_t index(int x, int y) { return static_cast<std::size_t>(y * WIDTH + x); }
    std::bitset<PIXELS> pixels_;
};

// The logo as text: 14 lines of 72 characters, '#' set and '.' clear, each ended by '\n'.
std::string text_picture(std::string_view bits);
// The bit string of such a text, or empty when it is not one.
std::string bits_from_text_picture(std::string_view text);

}  // namespace logo
