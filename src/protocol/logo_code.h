// The code an uploaded logo is stored under: "L" and six decimal digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace protocol {

inline constexpr std::size_t LOGO_CODE_LENGTH = 7;

// The code drawn by a generator seeded with `seed`.
std::string logo_code(std::uint64_t seed);

// A code drawn afresh, from a generator seeded from the clock.
std::string new_logo_code();

bool is_logo_code(std::string_view text);

}  // namespace protocol
