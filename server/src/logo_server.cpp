#include "logo_server.h"

#include "log.h"
#include "request_rules.h"
#include "protocol.h"
#include "samples.h"

#include <chrono>

namespace server {

namespace {

std::int64_t unix_millis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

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
      gallery_(logos_, settings_.clock),
      router_(routes()),
      http_(std::make_unique<HttpServer>(settings_.limits, settings_.threads,
                                         [this](const HttpRequest& request) { return router_.route(request); },
                                         settings_.log))
{
}

std::vector<Route> LogoServer::routes()
{
    // HEAD gets the same head as GET; the HTTP layer leaves out the body.
    const auto by = [this](HttpReply (LogoServer::*handler)(const Call&)) {
        return [this, handler](const Call& call) { return (this->*handler)(call); };
    };
    std::vector<Route> table{
        {"GET", "/down.php", {{"od_poz", true}, {"cat", true}, {"str"}}, by(&LogoServer::search)},
        {"GET", "/used.php", {{"name", true}}, by(&LogoServer::notice_use)},
        {"GET", "/add.php", {{"cat", true}, {"from", true}, {"name", true}, {"key", true}, {"data", true}},
         by(&LogoServer::upload)},
    };
    for (auto& route : gallery_.routes())
        table.push_back(std::move(route));
    return table;
}

LogoServer::~LogoServer() = default;

HttpReply LogoServer::search(const Call& q)
{
    const auto offset = parse_offset(q.required("od_poz"));
    if (!offset)
        throw BadRequest{400, "od_poz must be a whole number from 0 up"};
    const std::string cat = q.required("cat");
    std::optional<int> category;
    if (!is_no_category(cat)) {
        category = category_index(cat);
        if (!category)
            throw BadRequest{400, "cat must be None or one of Party, Love, Mobile, Nature, Erotica, Sport, Other"};
    }
    const auto words = search_words(q.optional("str").value_or(""));
    if (!words.empty())
        return {200, logos_.search(words, category, *offset)};
    // Without a word a keyword search has nothing to look for.
    if (!category)
        return {200, std::string(EMPTY_REPLY)};
    return {200, logos_.page(*category, *offset)};
}

HttpReply LogoServer::notice_use(const Call& q)
{
    logos_.notice_use(q.required("name"));
    return {200, "OK"};
}

HttpReply LogoServer::upload(const Call& q)
{
    LogoRow row;
    const auto category = category_index(q.required("cat"));
    if (!category)
        throw BadRequest{400, "cat must be one of Party, Love, Mobile, Nature, Erotica, Sport, Other"};
    row.category = *category;
    row.uploader = q.required("from");
    row.name = q.required("name");
    row.keywords = q.required("key");
    row.hex = q.required("data");
    check_new_logo(row);

    row.created = settings_.clock();
    const auto answer = [name = row.name](bool stored) {
        return stored ? HttpReply{200, "OK"} : HttpReply{409, "name " + name + " is already taken\n"};
    };
    if (!logos_.queues_uploads())
        return answer(logos_.upload(row));
    // Answered once the write is committed, and no thread waits for it meanwhile.
    auto later = std::make_shared<LaterReply>();
    logos_.upload_then(std::move(row), [later, answer](std::function<bool()> finish) {
        later->give([finish = std::move(finish), answer] { return answer(finish()); });
    });
    HttpReply reply;
    reply.later = std::move(later);
    return reply;
}

int LogoServer::bind(const std::string& host, int port) { return http_->bind(host, port); }

bool LogoServer::listen() { return http_->run(); }

void LogoServer::stop() { http_->stop(); }

bool LogoServer::running() const { return http_->running(); }

}  // namespace server
