#include "protocol/logo_code.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>

namespace protocol {

std::string logo_code(std::uint64_t seed)
{
    std::mt19937_64 gen(seed);
    std::string code = "L";
    for (int i = 0; i < 6; ++i) {
        // The integer part of 10 u, u uniform in [0, 1).
        const int digit = std::min(9, static_cast<int>(10.0 * std::generate_canonical<double, 53>(gen)));
        code += static_cast<char>('0' + digit);
    }
    return code;
}

std::string new_logo_code()
{
    // Two codes drawn within one tick of a coarse clock would otherwise repeat.
    static std::atomic<std::uint64_t> calls{0};
    const auto now = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    return logo_code(now ^ (++calls * 0x9E3779B97F4A7C15ull));
}

bool is_logo_code(std::string_view text)
{
    return text.size() == LOGO_CODE_LENGTH && text[0] == 'L'
           && std::all_of(text.begin() + 1, text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace protocol
