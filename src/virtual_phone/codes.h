// The phone's small encodings: network codes in BCD, phone numbers in semi-octets,
// and the operator logo's bitmap, one bit per pixel, row by row, leftmost pixel highest.
#pragma once

#include "model/logo.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace virtual_phone {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t BITMAP_BYTES = logo::PIXELS / 8;  // 126

// Three bytes: MCC digits low nibble first, an unused nibble 0xf, the MNC digits.
Bytes encode_network_code(std::string_view code);
// Empty when the bytes hold no such code.
std::string decode_network_code(std::span<const std::uint8_t> bytes);

Bytes encode_bitmap(std::string_view bits);               // 1008 '0'/'1' -> 126 bytes
std::string decode_bitmap(std::span<const std::uint8_t> bytes);  // 126 bytes -> 1008 '0'/'1'

// A number as the phone stores an SMS centre (`in_semi_octets` false: the length byte
// counts bytes, type included) or a recipient (true: it counts digits).
Bytes encode_number(std::string_view number, bool in_semi_octets);
// The number at the start of `bytes`; nullopt when it runs past them or is too long.
std::optional<std::string> decode_number(std::span<const std::uint8_t> bytes, bool in_semi_octets);

// Whether a network could route an SMS to the recipient at the start of `bytes`: an
// optional "+" and 1 to 20 digits. A text address, "*" or "#" is no number to dial.
bool is_dialable(std::span<const std::uint8_t> bytes);

// GSM default alphabet packed seven bits to the byte (printable ASCII only).
std::string unpack_septets(std::span<const std::uint8_t> bytes, std::size_t count);

std::string hex(std::span<const std::uint8_t> bytes);

}  // namespace virtual_phone
