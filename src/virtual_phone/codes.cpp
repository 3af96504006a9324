#include "virtual_phone/codes.h"

#include <algorithm>
#include <cctype>

namespace virtual_phone {

namespace {

constexpr std::uint8_t INTERNATIONAL = 0x91;
constexpr std::uint8_t UNKNOWN_TYPE = 0x81;
constexpr std::uint8_t ALPHANUMERIC = 0xd0;
// Room for a number in the phone's fixed fields: ten bytes of digits.
constexpr std::size_t MAX_NUMBER_BYTES = 10;

}  // namespace

Bytes encode_network_code(std::string_view code)
{
    const auto d = [&](int i) { return static_cast<std::uint8_t>(code[static_cast<std::size_t>(i)] - '0'); };
    return {static_cast<std::uint8_t>(d(0) | d(1) << 4), static_cast<std::uint8_t>(d(2) | 0xf0),
            static_cast<std::uint8_t>(d(4) | d(5) << 4)};
}

std::string decode_network_code(std::span<const std::uint8_t> b)
{
    if (b.size() < 3) return {};
    std::string code;
    for (int nibble : {b[0] & 0x0f, b[0] >> 4, b[1] & 0x0f, -1, b[2] & 0x0f, b[2] >> 4}) {
        if (nibble < 0) {
            code += ' ';
            continue;
        }
        if (nibble > 9) return {};
        code += static_cast<char>('0' + nibble);
    }
    return code;
}

Bytes encode_bitmap(std::string_view bits)
{
    Bytes out(BITMAP_BYTES, 0);
    for (std::size_t i = 0; i < out.size() * 8 && i < bits.size(); ++i)
        if (bits[i] == '1') out[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    return out;
}

std::string decode_bitmap(std::span<const std::uint8_t> bytes)
{
    std::string bits(logo::PIXELS, '0');
    for (std::size_t i = 0; i < bits.size() && i / 8 < bytes.size(); ++i)
        if (bytes[i / 8] & (0x80 >> (i % 8))) bits[i] = '1';
    return bits;
}

Bytes encode_number(std::string_view number, bool in_semi_octets)
{
    std::uint8_t type = UNKNOWN_TYPE;
    if (!number.empty() && number[0] == '+') {
        type = INTERNATIONAL;
        number.remove_prefix(1);
    }
    Bytes digits;
    for (std::size_t i = 0; i < number.size(); ++i) {
        const auto d = static_cast<std::uint8_t>(number[i] - '0');
        if (i % 2 == 0)
            digits.push_back(d | 0xf0);
        else
            digits.back() = static_cast<std::uint8_t>((digits.back() & 0x0f) | d << 4);
    }
    digits.insert(digits.begin(), {static_cast<std::uint8_t>(in_semi_octets ? number.size() : digits.size() + 1), type});
    return digits;
}

std::optional<std::string> decode_number(std::span<const std::uint8_t> b, bool in_semi_octets)
{
    if (b.empty()) return std::nullopt;
    if (b[0] == 0) return std::string();
    if (b.size() < 2) return std::nullopt;
    const std::uint8_t type = b[1];
    const std::size_t bytes = in_semi_octets ? (b[0] + 1u) / 2 : b[0] - 1u;
    if (bytes > MAX_NUMBER_BYTES || b.size() < 2 + bytes) return std::nullopt;
    const auto body = b.subspan(2, bytes);
    if ((type & 0x70) == (ALPHANUMERIC & 0x70)) {
        const std::size_t semi_octets = in_semi_octets ? b[0] : bytes * 2;
        return unpack_septets(body, semi_octets * 4 / 7);
    }
    std::string number = type == INTERNATIONAL ? "+" : "";
    static constexpr char DIGITS[] = "0123456789*#abc";
    for (std::size_t i = 0; i < bytes * 2; ++i) {
        const int nibble = i % 2 ? body[i / 2] >> 4 : body[i / 2] & 0x0f;
        if (nibble == 0x0f) break;
        number += DIGITS[nibble];
    }
    return number;
}

bool is_dialable(std::span<const std::uint8_t> bytes)
{
    const auto number = decode_number(bytes, true);
    if (!number || number->empty() || (bytes[1] & 0x70) == (ALPHANUMERIC & 0x70)) return false;
    const std::string_view digits = std::string_view(*number).substr(number->starts_with('+') ? 1 : 0);
    return !digits.empty() && digits.size() <= 20 &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string unpack_septets(std::span<const std::uint8_t> bytes, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t bit = i * 7;
        if (bit / 8 >= bytes.size()) break;
        unsigned value = bytes[bit / 8] >> (bit % 8);
        if (bit % 8 > 1 && bit / 8 + 1 < bytes.size()) value |= bytes[bit / 8 + 1] << (8 - bit % 8);
        const char c = static_cast<char>(value & 0x7f);
        // The default alphabet agrees with ASCII on letters, digits and most signs.
        text += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    }
    return text;
}

std::string hex(std::span<const std::uint8_t> bytes)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (auto b : bytes) {
        out += DIGITS[b >> 4];
        out += DIGITS[b & 0x0f];
    }
    return out;
}

}  // namespace virtual_phone
