#include "options.h"

#include "storage.h"

#include <boost/asio/ip/address.hpp>

#include <charconv>
#include <functional>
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

// An option that takes a whole number in a range and stores it.
struct NumberOption {
    std::string_view name;
    int low;
    int high;
    std::function<void(Options&, int)> store;
};

const std::vector<NumberOption>& number_options()
{
    static const std::vector<NumberOption> options{
        {"--port", 0, 65535, [](Options& o, int v) { o.port = v; }},
        {"--threads", 1, 256, [](Options& o, int v) { o.threads = v; }},
        {"--request-timeout", 1, 3600,
         [](Options& o, int v) { o.limits.request_time = std::chrono::seconds(v); }},
        {"--idle-timeout", 1, 3600, [](Options& o, int v) { o.limits.idle_time = std::chrono::seconds(v); }},
        {"--max-connections", 1, 1'000'000, [](Options& o, int v) { o.limits.max_connections = v; }},
        {"--client-connections", 0, 1'000'000, [](Options& o, int v) { o.limits.client_connections = v; }},
        {"--client-rate", 0, 1'000'000, [](Options& o, int v) { o.limits.client_rate = v; }},
    };
    return options;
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
        if (arg == "--limit-loopback") {
            o.limits.limit_loopback = true;
            continue;
        }
        // Both "--port 8350" and "--port=8350".
        std::optional<std::string_view> value;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        const NumberOption* number = nullptr;
        for (const auto& option : number_options())
            if (arg == option.name)
                number = &option;
        if (arg != "--db" && arg != "--db-uri" && arg != "--listen" && arg != "--trusted-proxy" && !number)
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
        } else if (arg == "--db-uri") {
            if (!is_database_uri(*value))
                return "--db-uri needs a postgresql:// URI, not " + std::string(*value);
            o.db = std::string(*value);
        } else if (arg == "--listen") {
            if (value->empty())
                return std::string("--listen needs an address");
            o.listen = std::string(*value);
        } else if (arg == "--trusted-proxy") {
            boost::system::error_code ec;
            boost::asio::ip::make_address(std::string(*value), ec);
            if (ec)
                return "--trusted-proxy needs an IP address, not " + std::string(*value);
            o.limits.trusted_proxies.emplace_back(*value);
        } else {
            const auto n = number_in(*value, number->low, number->high);
            if (!n)
                return std::string(arg) + " must be a number from " + std::to_string(number->low) + " to "
                       + std::to_string(number->high) + ", not " + std::string(*value);
            number->store(o, *n);
        }
    }
    return o;
}

std::string usage()
{
    const Options d;
    const auto n = [](auto v) { return std::to_string(v); };
    const auto seconds = [](std::chrono::milliseconds t) {
        return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(t).count());
    };
    return "Usage: mosaicon-server [OPTION]...\n"
           "Serves the Mosaicon logo database over HTTP: /down.php (search), /used.php\n"
           "(usage notice) and /add.php (upload).\n"
           "\n"
           "  --db FILE|URI    SQLite database file, or a postgresql:// URI; either is\n"
           "                   set up and filled with sample logos when new (default " + d.db + ")\n"
           "  --db-uri URI     PostgreSQL database, e.g. postgresql://user@host/logos\n"
           "  --listen ADDRESS address to listen on (default " + d.listen + ")\n"
           "  --port N         port to listen on, 0 for any free one (default " + n(d.port) + ")\n"
           "  --threads N      network threads, which answer from memory; twice as many\n"
           "                   (at least 4) wait on the database (default: one per core, " + n(d.threads) + ")\n"
           "  --no-seed        leave a new database empty\n"
           "  -h, --help       show this help and exit\n"
           "  -v, --version    show the version and exit\n"
           "\n"
           "Limits:\n"
           "  --request-timeout S     seconds a client has for a whole request, from its\n"
           "                          first byte to its last header (default " + seconds(d.limits.request_time) + ")\n"
           "  --idle-timeout S        seconds an open connection may wait for its next\n"
           "                          request (default " + seconds(d.limits.idle_time) + ")\n"
           "  --max-connections N     open connections in all; more wait to be accepted\n"
           "                          (default " + n(d.limits.max_connections) + ")\n"
           "  --client-connections N  open connections per client address, 0 for no\n"
           "                          limit (default " + n(d.limits.client_connections) + ")\n"
           "  --client-rate N         requests per second per client address, in bursts\n"
           "                          of up to twice as many; 0 for no limit (default " + n(d.limits.client_rate) + ")\n"
           "  --limit-loopback        apply the per-client limits to loopback clients too;\n"
           "                          by default 127.0.0.1 and ::1 are not limited\n"
           "  --trusted-proxy ADDRESS a balancer (repeatable): the client of a request it\n"
           "                          forwards is the one its X-Forwarded-For names, in\n"
           "                          the log and for the per-client limits\n"
           "\n"
           "One line per request goes to standard error, and one for each connection cut\n"
           "off before a whole request came; a trusted proxy's health checks only when\n"
           "their answer changes. SIGINT or SIGTERM stops the server within\n"
           "a few seconds, after answering the requests already read.\n";
}

}  // namespace server
