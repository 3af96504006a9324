// mosaicon-phone's command line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace virtual_phone {

struct Options {
    std::filesystem::path state;  // empty: the default folder
    std::string model = "3310";
    std::optional<std::string> network;
    std::filesystem::path link;
    bool no_answer = false;
    bool sms_fail = false;
    unsigned delay_ms = 0;
    unsigned corrupt_every = 0;  // 0: never
    std::optional<unsigned long> drop_after;
    unsigned baud = 0;           // 0: as fast as the pseudo-terminal takes them
    bool help = false;
    bool version = false;
};

// Throws std::invalid_argument with a one-line reason for a bad command line.
Options parse_options(const std::vector<std::string>& args);

extern const char* const HELP_TEXT;

}  // namespace virtual_phone
