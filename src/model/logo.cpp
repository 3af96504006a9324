/*
 * Converts logos between bit strings, hex and text, and holds the Bitmap's packed pixels. Pixel k
 * = y * width + x is bit k % 64 of words_[k / 64]. Bits past width x height in the last word are
 * held at zero by the constructor and by clear_tail after whole-word operations, so empty, count,
 * == and for_each_set can work word by word. The string forms use the same row-major order: bits()
 * gives one character per pixel and hex() four pixels per digit, most significant first. The
 * string-view text-picture pair is fixed to 72 x 14; the Bitmap pair takes the size of the text.
 */
#include "model/logo.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace logo {

namespace {
// Indexed by a digit's value 0 to 15; upper case only, matching hex_value.
constexpr char HEX[] = "0123456789ABCDEF";

// Lower-case letters and other characters give -1, which callers treat as not a digit.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

bool is_whole_hex(std::string_view hex)
{
    // Exactly 252 valid digits, so from_hex_to_bin yields all 1008 bits.
    return hex.size() == static_cast<std::size_t>(HEX_DIGITS)
           && std::all_of(hex.begin(), hex.end(), [](char c) { return hex_value(c) >= 0; });
}

std::string from_hex_to_bin(std::string_view hex)
{
    std::string bits;
    bits.reserve(PIXELS);
    const auto n = std::min<std::size_t>(hex.size(), HEX_DIGITS);
    for (std::size_t i = 0; i < n; ++i) {
        // A skipped character adds no bits at all, so "A-3" gives 8 bits, not 12.
        const int v = hex_value(hex[i]);
        if (v < 0)
            continue;
        // w runs 8, 4, 2, 1, most significant first: 'A' gives "1010".
        for (int w = 8; w > 0; w >>= 1)
            bits.push_back((v & w) ? '1' : '0');
    }
    return bits;
}

std::string from_bin_to_hex(std::string_view bits)
{
    std::string hex(HEX_DIGITS, '0');
    for (int d = 0; d < HEX_DIGITS; ++d) {
        int v = 0;
        for (int j = 0; j < 4; ++j) {
            const auto k = static_cast<std::size_t>(4 * d + j);
            // Example: "1011" makes the first digit 'B'; a lone "1" makes it '8', and the other
            // 251 digits stay '0'.
            v = v * 2 + (k < bits.size() && bits[k] == '1' ? 1 : 0);
        }
        hex[static_cast<std::size_t>(d)] = HEX[v];
    }
    return hex;
}

bool is_network_code(std::string_view code)
{
    const auto digit = [&code](std::size_t i) { return code[i] >= '0' && code[i] <= '9'; };
    // The size test comes first, and && stops there, so the digit lambda never indexes past a
    // shorter code.
    return code.size() == 6 && digit(0) && digit(1) && digit(2) && code[3] == ' ' && digit(4) && digit(5);
}

Bitmap::Bitmap(int width, int height) : width_(width), height_(height)
{
    // Checked before allocating, so width * height is only computed for a size that fits.
    if (!size_fits(width, height))
        throw std::invalid_argument("no logo is " + std::to_string(width) + " x " + std::to_string(height));
    // Rounded up to whole words: 72 x 14 = 1008 pixels need 16 words, the last using 48 of its
    // bits.
    words_.assign((static_cast<std::size_t>(width * height) + 63) / 64, 0);
}

Bitmap Bitmap::from_bits(std::string_view bits) { return from_bits(bits, WIDTH, HEIGHT); }

Bitmap Bitmap::from_bits(std::string_view bits, int width, int height)
{
    Bitmap b(width, height);
    // Characters past width x height are ignored; missing ones leave their pixels clear.
    const auto n = std::min<std::size_t>(bits.size(), static_cast<std::size_t>(width * height));
    for (std::size_t k = 0; k < n; ++k)
        if (bits[k] == '1')
            b.words_[k / 64] |= std::uint64_t{1} << (k % 64);
    return b;
}

Bitmap Bitmap::from_hex(std::string_view hex) { return from_bits(from_hex_to_bin(hex)); }

std::string Bitmap::bits() const
{
    std::string out(static_cast<std::size_t>(width_ * height_), '0');
    for (std::size_t k = 0; k < out.size(); ++k)
        if ((words_[k / 64] >> (k % 64)) & 1u)
            out[k] = '1';
    return out;
}

std::string Bitmap::hex() const
{
    // For a pixel count that is not a multiple of 4, the last digit is padded with zeros on the
    // right: a final "101" becomes 'A'.
    const auto n = bits();
    std::string hex((n.size() + 3) / 4, '0');
    for (std::size_t d = 0; d < hex.size(); ++d) {
        int v = 0;
        for (std::size_t j = 0; j < 4; ++j)
            v = v * 2 + (4 * d + j < n.size() && n[4 * d + j] == '1' ? 1 : 0);
        hex[d] = HEX[v];
    }
    return hex;
}

void Bitmap::clear_tail()
{
    // For 1008 pixels used = 48, and the mask keeps the low 48 bits. When used is 0, the last word
    // is fully in use and needs no mask.
    const auto used = static_cast<std::size_t>(width_ * height_) % 64;
    if (used != 0)
        words_.back() &= (std::uint64_t{1} << used) - 1;
}

void Bitmap::invert()
{
    // Flipping whole words also flips the unused tail bits, which clear_tail then puts back to
    // zero.
    for (auto& w : words_)
        w = ~w;
    clear_tail();
}

Bitmap& Bitmap::operator|=(const Bitmap& other)
{
    if (same_size(other)) {
        for (std::size_t i = 0; i < words_.size(); ++i)
            words_[i] |= other.words_[i];
        return *this;
    }
    // Each pixel keeps its (x, y) position, so set_pixel drops any pixel of a larger other that
    // lies past this logo.
    for (int y = 0; y < other.height_; ++y)
        for (int x = 0; x < other.width_; ++x)
            if (other.pixel(x, y))
                set_pixel(x, y);
    return *this;
}

Bitmap operator^(const Bitmap& a, const Bitmap& b)
{
    Bitmap d(a.width_, a.height_);
    for (std::size_t i = 0; i < d.words_.size(); ++i)
        d.words_[i] = a.same_size(b) ? a.words_[i] ^ b.words_[i] : ~std::uint64_t{0};
    // The all-ones words for mismatched sizes also fill the tail, which must be cleared.
    d.clear_tail();
    return d;
}

bool Bitmap::empty() const
{
    // Relies on the zero tail: a stray tail bit would make a clear logo read as not empty.
    return std::all_of(words_.begin(), words_.end(), [](std::uint64_t w) { return w == 0; });
}

int Bitmap::count() const
{
    int n = 0;
    for (auto w : words_)
        n += std::popcount(w);
    return n;
}

std::string text_picture(const Bitmap& logo)
{
    std::string out;
    // Each row takes width characters plus its '\n'.
    out.reserve(static_cast<std::size_t>((logo.width() + 1) * logo.height()));
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x)
            out.push_back(logo.pixel(x, y) ? '#' : '.');
        out.push_back('\n');
    }
    return out;
}

std::optional<Bitmap> bitmap_from_text_picture(std::string_view text)
{
    std::vector<std::string_view> rows;
    // A text that ends with '\n' makes no empty last row, since the loop stops once the text is
    // used up. Example: "#.\n.#\n" gives the 2 x 2 rows "#." and ".#".
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        rows.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Stops once there are more rows than any logo holds, so a long text is not split in full.
        if (rows.size() > static_cast<std::size_t>(MAX_HEIGHT))
            return std::nullopt;
    }
    if (rows.empty() || !size_fits(static_cast<int>(rows[0].size()), static_cast<int>(rows.size())))
        return std::nullopt;
    Bitmap b(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < b.height(); ++y) {
        const auto row = rows[static_cast<std::size_t>(y)];
        // The first row sets the width, and each later row must match it.
        if (row.size() != rows[0].size())
            return std::nullopt;
        for (int x = 0; x < b.width(); ++x) {
            const char c = row[static_cast<std::size_t>(x)];
            if (c != '#' && c != '.')
                return std::nullopt;
            b.set_pixel(x, y, c == '#');
        }
    }
    return b;
}

std::string text_picture(std::string_view bits) { return text_picture(Bitmap::from_bits(bits)); }

std::string bits_from_text_picture(std::string_view text)
{
    std::string bits;
    bits.reserve(PIXELS);
    // Reads exactly 14 lines of 72. With fewer lines, find and substr leave an empty line, which
    // fails the length test. Text after the fourteenth line is ignored.
    for (int y = 0; y < HEIGHT; ++y) {
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        if (line.size() != WIDTH) return {};
        for (char c : line) {
            if (c != '#' && c != '.') return {};
            bits.push_back(c == '#' ? '1' : '0');
        }
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return bits;
}

}  // namespace logo
