#include "logo_server.h"

#include "log.h"
#include "protocol.h"
#include "samples.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>

namespace server {

namespace {

struct BadRequest {
    std::string reason;
};

std::int64_t unix_millis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Set before routing and read by the access log, which runs on the same thread.
thread_local std::chrono::steady_clock::time_point request_start;

}  // namespace

// The query parameters of one request, already percent-decoded by httplib.
struct LogoServer::Query {
    const httplib::Request& req;

    // A parameter given twice is refused rather than guessed at.
    std::optional<std::string> optional(const char* key) const
    {
        const auto n = req.get_param_value_count(key);
        if (n == 0)
            return std::nullopt;
        if (n > 1)
            throw BadRequest{std::string(key) + " is given more than once"};
        return req.get_param_value(key);
    }

    std::string required(const char* key) const
    {
        auto value = optional(key);
        if (!value)
            throw BadRequest{std::string(key) + " is missing"};
        return std::move(*value);
    }
};

LogoServer::LogoServer(ServerSettings settings)
    : settings_(std::move(settings)), db_(settings_.db_path), http_(std::make_unique<httplib::Server>())
{
    if (!settings_.clock)
        settings_.clock = unix_millis;
    if (settings_.seed && db_.empty()) {
        auto samples = sample_logos(settings_.clock());
        db_.insert_all(samples);
    }
    std::vector<LogoRow> rows;
    db_.for_each([&rows](LogoRow&& row) { rows.push_back(std::move(row)); });
    catalog_.add_all(rows);
    route();
}

LogoServer::~LogoServer() = default;

void LogoServer::log(std::string_view line) const
{
    if (settings_.log)
        settings_.log(line);
    else
        write_stderr(line);
}

LogoServer::Reply LogoServer::search(const Query& q)
{
    const auto offset = parse_offset(q.required("od_poz"));
    if (!offset)
        throw BadRequest{"od_poz must be a whole number from 0 up"};
    const std::string cat = q.required("cat");
    std::optional<int> category;
    if (!is_no_category(cat)) {
        category = category_index(cat);
        if (!category)
            throw BadRequest{"cat must be None or one of Party, Love, Mobile, Nature, Erotica, Sport, Other"};
    }
    const std::string str = q.optional("str").value_or("");
    // "*" and ";" do no harm here: they only separate words.
    if (char_count(str) > MAX_KEYWORD_CHARS)
        throw BadRequest{"str is longer than " + std::to_string(MAX_KEYWORD_CHARS) + " characters"};

    const std::string words = keyword_query(str);
    if (!words.empty())
        return {200, catalog_.search(db_.match(words), category, *offset)};
    // Without a word a keyword search has nothing to look for.
    if (!category)
        return {200, std::string(EMPTY_REPLY)};
    return {200, catalog_.page(*category, *offset)};
}

LogoServer::Reply LogoServer::notice_use(const Query& q)
{
    const std::string name = q.required("name");
    std::lock_guard lock(write_mutex_);
    if (db_.bump(name))
        catalog_.bump(name);
    return {200, "OK"};
}

LogoServer::Reply LogoServer::upload(const Query& q)
{
    LogoRow row;
    const auto category = category_index(q.required("cat"));
    if (!category)
        throw BadRequest{"cat must be one of Party, Love, Mobile, Nature, Erotica, Sport, Other"};
    row.category = *category;
    row.uploader = q.required("from");
    row.name = q.required("name");
    row.keywords = q.required("key");
    row.hex = q.required("data");
    if (const auto problem = text_problem(row.uploader, MAX_UPLOADER_CHARS); !problem.empty())
        throw BadRequest{"from " + problem};
    if (!is_logo_code(row.name))
        throw BadRequest{"name must be L followed by six digits"};
    if (const auto problem = text_problem(row.keywords, MAX_KEYWORD_CHARS); !problem.empty())
        throw BadRequest{"key " + problem};
    if (!is_logo_hex(row.hex))
        throw BadRequest{"data must be 252 upper-case hexadecimal digits"};

    std::lock_guard lock(write_mutex_);
    row.created = settings_.clock();
    if (!db_.insert(row))
        return {409, "name " + row.name + " is already taken"};
    catalog_.add(row);
    return {200, "OK"};
}

void LogoServer::route()
{
    auto& http = *http_;
    const auto threads = static_cast<std::size_t>(settings_.threads);
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Replies go out as head and body in two writes; without this the body can
    // wait for a delayed acknowledgement.
    http.set_tcp_nodelay(true);
    // httplib would set SO_REUSEPORT, which lets a second server share the
    // port and take half of the requests; a restart only needs SO_REUSEADDR.
    http.set_socket_options([](int sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Each open connection holds a worker thread, and a stop waits for idle
    // ones to time out: keep both short.
    http.set_keep_alive_timeout(2);
    http.set_keep_alive_max_count(100);
    http.set_payload_max_length(64 * 1024);

    const auto serve = [this](Reply (LogoServer::*handler)(const Query&)) {
        return [this, handler](const httplib::Request& req, httplib::Response& res) {
            Reply reply;
            try {
                reply = (this->*handler)(Query{req});
            } catch (const BadRequest& bad) {
                reply = {400, bad.reason};
            }
            res.status = reply.status;
            if (reply.status != 200)
                reply.body += '\n';
            res.set_content(std::move(reply.body), "text/plain");
        };
    };
    http.Get("/down.php", serve(&LogoServer::search));
    http.Get("/used.php", serve(&LogoServer::notice_use));
    http.Get("/add.php", serve(&LogoServer::upload));

    http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        request_start = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            res.set_content(res.status == 404 ? "no such page\n" : "request refused\n", "text/plain");
    });
    http.set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        log(note_line("request failed: " + what));
        res.status = 500;
        res.set_content("internal error\n", "text/plain");
    });
    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        // A request refused before routing has no start of its own.
        const std::chrono::duration<double, std::milli> took =
            request_start == std::chrono::steady_clock::time_point{} ? std::chrono::steady_clock::duration{}
                                                                     : std::chrono::steady_clock::now() - request_start;
        request_start = {};
        log(access_line(req.remote_addr, req.method, req.target, res.status, res.body.size(), took.count()));
    });
}

int LogoServer::bind(const std::string& host, int port)
{
    if (port == 0)
        return http_->bind_to_any_port(host);
    return http_->bind_to_port(host, port) ? port : -1;
}

bool LogoServer::listen() { return http_->listen_after_bind(); }

void LogoServer::stop() { http_->stop(); }

bool LogoServer::running() const { return http_->is_running(); }

}  // namespace server
