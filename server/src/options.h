// The command line of mosaicon-server.
#pragma once

#include "http_server.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace server {

inline constexpr int DEFAULT_PORT = 8350;

struct Options {
    std::string db = "logos.db";
    std::string listen = "127.0.0.1";
    int port = DEFAULT_PORT;  // 0 takes any free port
    int threads = default_threads();
    HttpLimits limits;
    bool seed = true;
    bool help = false;
};

// The options, or why the command line is wrong.
std::variant<Options, std::string> parse_options(const std::vector<std::string_view>& args);

std::string usage();

}  // namespace server
