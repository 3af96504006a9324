#include "model/logo.h"

#include <algorithm>

namespace logo {

namespace {
constexpr char HEX[] = "0123456789ABCDEF";

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string from_hex_to_bin(std::string_view hex)
{
    std::string bits;
    bits.reserve(PIXELS);
    const auto n = std::min<std::size_t>(hex.size(), HEX_DIGITS);
    for (std::size_t i = 0; i < n; ++i) {
        const int v = hex_value(hex[i]);
        if (v < 0)
            continue;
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
            v = v * 2 + (k < bits.size() && bits[k] == '1' ? 1 : 0);
        }
        hex[static_cast<std::size_t>(d)] = HEX[v];
    }
    return hex;
}

bool is_network_code(std::string_view code)
{
    const auto digit = [&code](std::size_t i) { return code[i] >= '0' && code[i] <= '9'; };
    return code.size() == 6 && digit(0) && digit(1) && digit(2) && code[3] == ' ' && digit(4) && digit(5);
}

Bitmap Bitmap::from_bits(std::string_view bits)
{
    Bitmap b;
    const auto n = std::min<std::size_t>(bits.size(), PIXELS);
    for (std::size_t k = 0; k < n; ++k)
        b.pixels_[k] = bits[k] == '1';
    return b;
}

Bitmap Bitmap::from_hex(std::string_view hex) { return from_bits(from_hex_to_bin(hex)); }

std::string Bitmap::bits() const
{
    std::string out(PIXELS, '0');
    for (std::size_t k = 0; k < PIXELS; ++k)
        if (pixels_[k])
            out[k] = '1';
    return out;
}

std::string Bitmap::hex() const { return from_bin_to_hex(bits()); }

std::string text_picture(std::string_view bits)
{
    const Bitmap bitmap = Bitmap::from_bits(bits);
    std::string out;
    out.reserve((WIDTH + 1) * HEIGHT);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x)
            out.push_back(bitmap.pixel(x, y) ? '#' : '.');
        out.push_back('\n');
    }
    return out;
}

std::string bits_from_text_picture(std::string_view text)
{
    std::string bits;
    bits.reserve(PIXELS);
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
