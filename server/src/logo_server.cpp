#include "logo_server.h"

#include "log.h"
#include "protocol.h"
#include "samples.h"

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

}  // namespace

// The query parameters of one request, already percent-decoded.
struct LogoServer::Query {
    const HttpRequest& req;

    // A parameter given twice is refused rather than guessed at.
    std::optional<std::string> optional(const char* key) const
    {
        if (req.count(key) > 1)
            throw BadRequest{std::string(key) + " is given more than once"};
        return req.value(key);
    }

    std::string required(const char* key) const
    {
        auto value = optional(key);
        if (!value)
            throw BadRequest{std::string(key) + " is missing"};
        return std::move(*value);
    }
};

namespace {

ServerSettings with_clock(ServerSettings settings)
{
    if (!settings.clock)
        settings.clock = unix_millis;
    return settings;
}

}  // namespace

LogoServer::LogoServer(ServerSettings settings)
    : settings_(with_clock(std::move(settings))),
      logos_(settings_.db_path, settings_.seed ? sample_logos(settings_.clock()) : std::vector<LogoRow>{},
             [this](std::string_view line) { write_log(settings_.log, note_line(line)); }),
      http_(std::make_unique<HttpServer>(settings_.limits, settings_.threads,
                                         [this](const HttpRequest& request) { return handle(request); },
                                         settings_.log))
{
}

LogoServer::~LogoServer() = default;

HttpReply LogoServer::search(const Query& q)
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

    const auto words = keyword_words(str);
    if (const auto problem = search_words_problem(words); !problem.empty())
        throw BadRequest{problem};
    if (!words.empty())
        return {200, logos_.search(words, category, *offset)};
    // Without a word a keyword search has nothing to look for.
    if (!category)
        return {200, std::string(EMPTY_REPLY)};
    return {200, logos_.page(*category, *offset)};
}

HttpReply LogoServer::notice_use(const Query& q)
{
    logos_.notice_use(q.required("name"));
    return {200, "OK"};
}

HttpReply LogoServer::upload(const Query& q)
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

    row.created = settings_.clock();
    if (!logos_.upload(row))
        return {409, "name " + row.name + " is already taken"};
    return {200, "OK"};
}

HttpReply LogoServer::handle(const HttpRequest& request)
{
    // HEAD gets the same head as GET; the HTTP layer leaves out the body.
    HttpReply (LogoServer::*handler)(const Query&) = nullptr;
    if (request.method == "GET" || request.method == "HEAD") {
        if (request.path == "/down.php")
            handler = &LogoServer::search;
        else if (request.path == "/used.php")
            handler = &LogoServer::notice_use;
        else if (request.path == "/add.php")
            handler = &LogoServer::upload;
    }
    if (!handler)
        return {404, "no such page\n"};
    HttpReply reply;
    try {
        reply = (this->*handler)(Query{request});
    } catch (const BadRequest& bad) {
        reply = {400, bad.reason};
    } catch (const Unavailable&) {
        reply = {503, "the database is out of reach; try again"};
    }
    if (reply.status != 200)
        reply.body += '\n';
    return reply;
}

int LogoServer::bind(const std::string& host, int port) { return http_->bind(host, port); }

bool LogoServer::listen() { return http_->run(); }

void LogoServer::stop() { http_->stop(); }

bool LogoServer::running() const { return http_->running(); }

}  // namespace server
