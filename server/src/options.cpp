#include "options.h"

#include <charconv>
#include <optional>

namespace server {

namespace {

std::optional<int> number_in(std::string_view text, int low, int high)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

}  // namespace

std::variant<Options, std::string> parse_options(const std::vector<std::string_view>& args)
{
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        if (arg == "--no-seed") {
            o.seed = false;
            continue;
        }
        // Both "--port 8350" and "--port=8350".
        std::optional<std::string_view> value;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        if (arg != "--db" && arg != "--listen" && arg != "--port" && arg != "--threads")
            return "unknown option " + std::string(args[i]);
        if (!value) {
            if (i + 1 == args.size())
                return std::string(arg) + " needs a value";
            value = args[++i];
        }
        if (arg == "--db") {
            if (value->empty())
                return std::string("--db needs a file name");
            o.db = std::string(*value);
        } else if (arg == "--listen") {
            if (value->empty())
                return std::string("--listen needs an address");
            o.listen = std::string(*value);
        } else if (arg == "--port") {
            const auto port = number_in(*value, 0, 65535);
            if (!port)
                return "--port must be a number from 0 to 65535, not " + std::string(*value);
            o.port = *port;
        } else {
            const auto threads = number_in(*value, 1, 256);
            if (!threads)
                return "--threads must be a number from 1 to 256, not " + std::string(*value);
            o.threads = *threads;
        }
    }
    return o;
}

std::string usage()
{
    const Options d;
    return "Usage: mosaicon-server [OPTION]...\n"
           "Serves the Mosaicon logo database over HTTP: /down.php (search), /used.php\n"
           "(usage notice) and /add.php (upload).\n"
           "\n"
           "  --db FILE        SQLite database, created and filled with sample logos\n"
           "                   when new (default "
           + d.db
           + ")\n"
             "  --listen ADDRESS address to listen on (default "
           + d.listen
           + ")\n"
             "  --port N         port to listen on, 0 for any free one (default "
           + std::to_string(d.port)
           + ")\n"
             "  --threads N      worker threads, each serving one connection at a time\n"
             "                   (default "
           + std::to_string(d.threads)
           + ")\n"
             "  --no-seed        leave a new database empty\n"
             "  -h, --help       show this help and exit\n"
             "\n"
             "One line per request goes to standard error. SIGINT or SIGTERM stops the\n"
             "server after the requests under way.\n";
}

}  // namespace server
