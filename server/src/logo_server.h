// The HTTP side of the logo database: the three requests of the editor,
// served from the catalog and stored through the database.
#pragma once

#include "gallery/gallery.h"
#include "http_server.h"
#include "logos.h"
#include "routes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace server {

struct ServerSettings {
    // An SQLite file, or a postgresql:// URI.
    std::string db_path = "logos.db";
    bool seed = true;
    // Network threads, which answer from memory; a pool of twice as many (at
    // least 4) runs what waits on the database.
    int threads = default_threads();
    HttpLimits limits;
    // Unix time in milliseconds; tests pass their own to order uploads.
    std::function<std::int64_t()> clock;
    // Receives every log line; standard error when empty.
    std::function<void(std::string_view)> log;
};

class LogoServer {
public:
    // Opens the database, fills a new one with the sample logos and loads the catalog.
    explicit LogoServer(ServerSettings settings);
    ~LogoServer();
    LogoServer(const LogoServer&) = delete;
    LogoServer& operator=(const LogoServer&) = delete;

    // Binds the listening socket; port 0 takes any free port. The port bound,
    // or -1 and the system's reason in bind_error().
    int bind(const std::string& host, int port);
    const std::string& bind_error() const { return http_->bind_error(); }

    // Serves until stop(); false when the server could not run.
    bool listen();

    // Safe from any thread, also before listen(). Ends listen() within a few
    // seconds, whatever the clients do; requests already read are answered.
    void stop();
    bool running() const;

    std::size_t logo_count() const { return logos_.size(); }
    // Requests are answered while the logos are being loaded; call hears when
    // all of them are in, with their number.
    void when_loaded(std::function<void(std::size_t)> call) { logos_.when_loaded(std::move(call)); }

private:
    std::vector<Route> routes();
    HttpReply search(const Call& q);
    HttpReply notice_use(const Call& q);
    HttpReply upload(const Call& q);

    ServerSettings settings_;
    Logos logos_;
    gallery::Gallery gallery_;
    Router router_;
    std::unique_ptr<HttpServer> http_;
};

}  // namespace server
