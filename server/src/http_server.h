// The HTTP/1.1 layer of the logo server, event-driven on Boost.Asio and
// Boost.Beast. Connections wait on a few network threads that share the
// listening socket, so a slow or silent client holds a socket and a timer,
// never a thread. A complete request is answered on the network thread that
// read it when memory holds the answer; what waits on the database runs on a
// pool of worker threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// A complete request as the handler sees it.
struct HttpRequest {
    std::string client;  // the peer's address
    std::string method;
    std::string target;  // as sent, for the log
    std::string path;    // the target up to "?"
    // The query's parameters in order, percent-decoded, "+" read as a blank.
    std::vector<std::pair<std::string, std::string>> params;
    // Header fields in order, names in lower case.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::size_t count(std::string_view key) const;
    // The first value of key.
    std::optional<std::string> value(std::string_view key) const;
    // The first field of that name, given in lower case.
    std::optional<std::string> header(std::string_view name) const;
};

class LaterReply;

struct HttpReply {
    int status = 200;
    std::string body;
    std::string content_type = "text/plain";
    // Further header fields, sent as they are.
    std::vector<std::pair<std::string, std::string>> headers = {};
    // Set by a handler whose answer waits on work it queued rather than
    // waited for: the reply is then what that work gives, not the fields above.
    std::shared_ptr<LaterReply> later = {};
};

// The reply to a request whose work ends on another thread, so that no thread
// waits for it.
class LaterReply {
public:
    // Makes the reply on the request's network thread; it may fail as a handler
    // may, and is answered as a handler's failure is.
    using Make = std::function<HttpReply()>;

    // Once, from any thread, when the work has ended.
    void give(Make make);
    // The HTTP layer's: take hears the reply's maker once it is given, at
    // once if it was given already, on the thread that gave it.
    void when_given(std::function<void(Make)> take);

private:
    // Once both are here, the maker goes to the taker, outside the lock.
    void hand_over(std::unique_lock<std::mutex>& lock);
    std::mutex mutex_;
    Make made_;
    std::function<void(Make)> take_;
};

// Percent-decoding; a "%" not followed by two hexadecimal digits stays as it is.
// In a query or a form "+" is a blank; in a path it is itself.
std::string url_decode(std::string_view text, bool plus_is_blank = true);

// The parameters of a query or a form-encoded body, in order, decoded.
std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query);

// Limits that keep one client, or many slow ones, from shutting out the rest.
struct HttpLimits {
    // From a request's first byte to the end of its header.
    std::chrono::milliseconds request_time{std::chrono::seconds(10)};
    // How long an open connection may wait before it starts its next request.
    std::chrono::milliseconds idle_time{std::chrono::seconds(5)};
    // Open connections in all; past it new ones wait in the listen queue.
    int max_connections = 10000;
    // Open connections per client address; 0 lifts the limit.
    int client_connections = 32;
    // Requests per second per client address, in bursts of up to twice as
    // many; 0 lifts the limit.
    int client_rate = 20;
    // Loopback clients (tests, the editor on the same machine) are not limited.
    bool limit_loopback = false;
    // Balancers whose X-Forwarded-For names the client, for the log and the
    // per-client limits; their own connections are not limited per address,
    // and their health checks are logged only when the answer changes.
    std::vector<std::string> trusted_proxies;
};

// One network thread per core.
int default_threads();

class HttpServer {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;
    using Log = std::function<void(std::string_view)>;

    // threads: network threads, each with its own connections, which run the
    // handler; a request it cannot answer without waiting (WouldWait) goes to
    // a pool of twice as many workers, at least 4.
    HttpServer(HttpLimits limits, int threads, Handler handler, Log log);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens with a backlog as deep as the system allows; port 0
    // takes any free port. The port bound, or -1 and the system's reason in bind_error().
    int bind(const std::string& host, int port);
    const std::string& bind_error() const { return bind_error_; }

    // Serves on the calling thread until stop(); false when it could not.
    bool run();

    // Safe from any thread, also before run(), which then returns at once.
    // Requests already read are answered; connections waiting for a request,
    // or part-way through one, are closed; whatever is left after a few
    // seconds is closed too.
    void stop();
    bool running() const { return running_; }

private:
    class Impl;
    class Connection;
    std::unique_ptr<Impl> impl_;
    std::atomic<bool> running_{false};
    std::string bind_error_;
};

}  // namespace server
