#include "http_server.h"

#include "log.h"
#include "protocol.h"
#include "waiting.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
// Sockets keep their loop's executor type: the type-erased default copies and
// destroys an executor on every read, write and deadline.
using LoopExecutor = asio::io_context::executor_type;
using Socket = asio::basic_stream_socket<tcp, LoopExecutor>;
using Acceptor = asio::basic_socket_acceptor<tcp, LoopExecutor>;
using Stream = beast::basic_stream<tcp, LoopExecutor>;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t HEADER_LIMIT = 8 * 1024;
constexpr std::size_t BODY_LIMIT = 16 * 1024;
constexpr int REQUESTS_PER_CONNECTION = 100;
constexpr auto WRITE_TIME = std::chrono::seconds(10);
// After stop(), how long the replies under way may take before their
// connections are closed anyway.
constexpr auto STOP_GRACE = std::chrono::seconds(3);

}  // namespace

static int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string url_decode(std::string_view text, bool plus_is_blank)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plus_is_blank) {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query)
{
    std::vector<std::pair<std::string, std::string>> params;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (piece.empty())
            continue;
        const auto eq = piece.find('=');
        if (eq == std::string_view::npos)
            params.emplace_back(url_decode(piece), std::string{});
        else
            params.emplace_back(url_decode(piece.substr(0, eq)), url_decode(piece.substr(eq + 1)));
    }
    return params;
}

namespace {

// The path and query of a target; an absolute-form target
// ("http://host/path?query") names the same resource as its origin form.
std::string origin_form(std::string_view target)
{
    const auto scheme_end = target.find("://");
    if (target.starts_with('/') || scheme_end == std::string_view::npos)
        return std::string(target);
    const auto scheme = lower_case(target.substr(0, scheme_end));
    if (scheme != "http" && scheme != "https")
        return std::string(target);
    const auto rest = target.find_first_of("/?", scheme_end + 3);
    if (rest == std::string_view::npos)
        return "/";
    return (target[rest] == '?' ? "/" : "") + std::string(target.substr(rest));
}

// Why the request's body cannot be told apart from what follows it (empty
// when it can). Only "chunked", alone, frames a body beside Content-Length;
// with any other coding the body's end is guesswork, and what a peer took
// for its body would be read here as a request of its own.
const char* framing_problem(const http::request_header<>& head)
{
    const auto codings = head.equal_range(http::field::transfer_encoding);
    if (codings.first == codings.second)
        return nullptr;
    if (std::next(codings.first) != codings.second)
        return "more than one Transfer-Encoding";
    if (!beast::iequals(codings.first->value(), "chunked"))
        return "a Transfer-Encoding other than chunked";
    if (head.count(http::field::content_length) > 0)
        return "both Transfer-Encoding and Content-Length";
    return nullptr;
}

// The kernel caps a listen backlog at somaxconn; ask for all of it, so a
// burst of new connections waits in the queue instead of retrying SYNs.
int listen_backlog()
{
    std::ifstream in("/proc/sys/net/core/somaxconn");
    int n = 0;
    if (in >> n && n > 0)
        return n;
    return 4096;
}

// Room for the connections next to the files the server keeps open itself.
int connection_room()
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return 1 << 20;
    return std::max(1, static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20)) - 64);
}

asio::ip::address unmapped(const asio::ip::address& address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address;
}

std::vector<asio::ip::address> addresses(const std::vector<std::string>& texts)
{
    std::vector<asio::ip::address> out;
    for (const auto& text : texts) {
        beast::error_code ec;
        const auto address = asio::ip::make_address(text, ec);
        if (!ec)
            out.push_back(unmapped(address));
    }
    return out;
}

// "Address already in use" as it reads inside a sentence.
std::string reason(const beast::error_code& ec)
{
    std::string text = ec.message();
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

bool is_http_error(const beast::error_code& ec)
{
    return ec.category() == make_error_code(http::error::bad_target).category();
}

double millis_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int default_threads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

void LaterReply::give(Make make)
{
    std::unique_lock lock(mutex_);
    made_ = std::move(make);
    hand_over(lock);
}

void LaterReply::when_given(std::function<void(Make)> take)
{
    std::unique_lock lock(mutex_);
    take_ = std::move(take);
    hand_over(lock);
}

void LaterReply::hand_over(std::unique_lock<std::mutex>& lock)
{
    if (!made_ || !take_)
        return;
    auto take = std::exchange(take_, nullptr);
    auto made = std::exchange(made_, nullptr);
    lock.unlock();
    take(std::move(made));
}

std::size_t HttpRequest::count(std::string_view key) const
{
    return static_cast<std::size_t>(
        std::count_if(params.begin(), params.end(), [key](const auto& p) { return p.first == key; }));
}

std::optional<std::string> HttpRequest::value(std::string_view key) const
{
    for (const auto& [k, v] : params)
        if (k == key)
            return v;
    return std::nullopt;
}

std::optional<std::string> HttpRequest::header(std::string_view name) const
{
    for (const auto& [k, v] : headers)
        if (k == name)
            return v;
    return std::nullopt;
}

// A network thread: its event loop, its share of the listening socket and the
// connections it accepted, whose members only it touches.
struct Loop {
    asio::io_context io{1};
    Acceptor acceptor{io.get_executor()};
    asio::steady_timer retry_timer{io};
    asio::steady_timer stop_timer{io};
    bool accepting = false;
    // Stopped accepting at the limit of connections; any loop's closed connection starts it again.
    std::atomic<bool> paused{false};
    int open = 0;
};

class HttpServer::Impl {
public:
    Impl(HttpLimits limits, int threads, Handler handler, Log log)
        : limits_(limits),
          handler_(std::move(handler)),
          log_(std::move(log)),
          workers_(static_cast<std::size_t>(std::max(4, 2 * threads))),
          max_connections_(std::min(std::max(1, limits.max_connections), connection_room())),
          trusted_(addresses(limits.trusted_proxies))
    {
        for (int i = 0; i < std::max(1, threads); ++i)
            loops_.push_back(std::make_unique<Loop>());
    }

    ~Impl()
    {
        {
            // The work behind a later reply posts it to a loop: it must find one.
            std::unique_lock lock(later_mutex_);
            later_given_.wait(lock, [this] { return later_pending_ == 0; });
        }
        workers_.join();
        connections_.clear();
    }

    void accept(Loop& loop);
    void admit(Loop& loop, Socket socket);
    bool take_request_token(const std::string& client);
    bool is_trusted(const asio::ip::address& address) const;
    std::optional<asio::ip::address> forwarded_client(const http::request_header<>& head) const;
    bool check_answer_changed(const std::string& check, int status);
    void forget(Connection* connection);
    void stop_loop(Loop& loop);
    std::vector<std::shared_ptr<Connection>> open_connections(const Loop& loop) const;
    HttpReply call_handler(const HttpRequest& request);
    // The reply make gives, or 500 when it fails.
    HttpReply answer(const LaterReply::Make& make);
    void log(std::string_view line) const { write_log(log_, line); }

    const HttpLimits limits_;
    const Handler handler_;
    const Log log_;
    std::vector<std::unique_ptr<Loop>> loops_;
    // Runs what waits on the database, so no network thread waits.
    asio::thread_pool workers_;
    const int max_connections_;
    const std::vector<asio::ip::address> trusted_;
    std::atomic<bool> stopping_{false};
    std::mutex checks_mutex_;
    std::unordered_map<std::string, int> check_answers_;
    std::mutex later_mutex_;
    std::condition_variable later_given_;
    int later_pending_ = 0;  // later replies not yet given
    // The connections of every loop, and what is counted per client, shared by the loops.
    mutable std::mutex clients_mutex_;
    std::unordered_map<Connection*, std::shared_ptr<Connection>> connections_;
    std::unordered_map<std::string, int> per_client_;
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    std::unordered_map<std::string, Bucket> buckets_;
    std::size_t prune_at_ = 4096;
};

// One client connection, from accept to close. Its members are touched only on
// its loop's thread; a request that waits on the database goes to a worker with
// a copy of the request.
class HttpServer::Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Impl& server, Loop& loop, Socket socket, asio::ip::address address, bool proxy)
        : server_(server),
          loop_(loop),
          stream_(std::move(socket)),
          address_(address),
          client_(address.to_string()),
          proxy_(proxy)
    {
    }

    const Loop& loop() const { return loop_; }

    const std::string& client() const { return client_; }
    void start() { wait_request(); }

    // The server is stopping: a request already read is still answered.
    void stop()
    {
        if (state_ == State::waiting)
            close();
        else if (state_ == State::reading)
            cut_off("the server is stopping");
    }

    // Cut off whatever is under way.
    void abandon()
    {
        if (state_ == State::reading)
            cut_off("the server is stopping");
        else
            close();
    }

private:
    enum class State { waiting, reading, handling, writing, closed };

    void wait_request()
    {
        state_ = State::waiting;
        if (server_.stopping_)
            return close();
        // Bytes of a pipelined request may be here already.
        if (buffer_.size() > 0)
            return read_request();
        stream_.expires_after(server_.limits_.idle_time);
        stream_.async_read_some(buffer_.prepare(HEADER_LIMIT),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    if (self->state_ == State::closed)
                                        return;
                                    self->buffer_.commit(n);
                                    if (ec)
                                        return self->close();
                                    self->read_request();
                                });
    }

    // The deadline runs from the request's first byte, however slowly the rest comes.
    void read_request()
    {
        state_ = State::reading;
        started_ = Clock::now();
        parser_.emplace();
        parser_->header_limit(HEADER_LIMIT);
        parser_->body_limit(BODY_LIMIT);
        stream_.expires_after(server_.limits_.request_time);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t size) {
                                    if (self->state_ != State::closed)
                                        self->on_header(ec, size);
                                });
    }

    void on_header(beast::error_code ec, std::size_t size)
    {
        if (ec)
            return on_read(ec);
        // The parser holds the request line and the fields to the limit each on
        // its own; the limit is for the whole header.
        if (size > HEADER_LIMIT)
            return refuse(431, "the request header is too large");
        if (const char* problem = framing_problem(parser_->get()))
            return refuse(400, problem);
        if (parser_->is_done())
            return handle();
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code read_ec, std::size_t) {
            if (self->state_ != State::closed)
                self->on_read(read_ec);
        });
    }

    void on_read(beast::error_code ec)
    {
        if (!ec)
            return handle();
        if (ec == beast::error::timeout)
            return cut_off("too slow");
        if (ec == http::error::header_limit)
            return refuse(431, "the request header is too large");
        if (ec == http::error::body_limit)
            return refuse(413, "the request body is too large");
        if (is_http_error(ec) && ec != http::error::partial_message && ec != http::error::end_of_stream)
            return refuse(400, "malformed request");
        cut_off("closed by the client");
    }

    void handle()
    {
        state_ = State::handling;
        ++served_;
        const auto& message = parser_->get();
        HttpRequest request;
        // A trusted balancer's own requests, its health checks, name no other client.
        const auto forwarded = proxy_ ? server_.forwarded_client(message) : std::nullopt;
        health_check_ = proxy_ && message.count("X-Forwarded-For") == 0;
        const auto address = forwarded.value_or(address_);
        request.client = forwarded ? forwarded->to_string() : client_;
        const bool exempt = !server_.limits_.limit_loopback && address.is_loopback();
        request.method = std::string(message.method_string());
        request.target = std::string(message.target());
        const std::string resource = origin_form(request.target);
        const auto question = resource.find('?');
        request.path = resource.substr(0, question);
        if (question != std::string::npos)
            request.params = parse_query(std::string_view(resource).substr(question + 1));
        for (const auto& field : message) {
            std::string name(field.name_string());
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            request.headers.emplace_back(std::move(name), std::string(field.value()));
        }
        request.body = std::move(parser_->get().body());
        const bool keep_alive = message.keep_alive() && served_ < REQUESTS_PER_CONNECTION;
        started_ = Clock::now();

        if (!exempt && !server_.take_request_token(request.client)) {
            std::string refusal = "too many requests from " + request.client + ", try again later\n";
            return respond(std::move(request), {429, std::move(refusal)}, keep_alive);
        }
        // What memory holds is answered here; only what waits goes to the pool.
        std::optional<HttpReply> reply;
        try {
            reply = server_.call_handler(request);
        } catch (const WouldWait&) {
        }
        if (reply)
            return reply_with(std::move(request), std::move(*reply), keep_alive);
        asio::post(server_.workers_, [self = shared_from_this(), request = std::move(request), keep_alive,
                                      work = asio::make_work_guard(loop_.io)]() mutable {
            HttpReply answer = self->server_.call_handler(request);
            auto& io = self->loop_.io;
            asio::post(io, [self = std::move(self), request = std::move(request), answer = std::move(answer),
                            keep_alive]() mutable { self->reply_with(std::move(request), std::move(answer), keep_alive); });
        });
    }

    void reply_with(HttpRequest request, HttpReply reply, bool keep_alive)
    {
        if (reply.later)
            return wait_for(std::move(reply.later), std::move(request), keep_alive);
        respond(std::move(request), std::move(reply), keep_alive);
    }

    // The work goes on elsewhere; the loop stays up until its reply is sent.
    void wait_for(std::shared_ptr<LaterReply> later, HttpRequest request, bool keep_alive)
    {
        Impl& server = server_;
        {
            std::lock_guard lock(server.later_mutex_);
            ++server.later_pending_;
        }
        later->when_given([&server, self = shared_from_this(), request = std::move(request), keep_alive,
                           work = asio::make_work_guard(loop_.io)](LaterReply::Make make) mutable {
            auto& io = self->loop_.io;
            asio::post(io, [self = std::move(self), request = std::move(request), make = std::move(make),
                            keep_alive]() mutable {
                auto reply = self->server_.answer(make);
                self->respond(std::move(request), std::move(reply), keep_alive);
            });
            work.reset();
            std::lock_guard lock(server.later_mutex_);
            if (--server.later_pending_ == 0)
                server.later_given_.notify_all();
        });
    }

    void respond(HttpRequest request, HttpReply reply, bool keep_alive)
    {
        if (state_ == State::closed)
            return;
        state_ = State::writing;
        keep_alive = keep_alive && !server_.stopping_;
        if (!health_check_ || server_.check_answer_changed(client_ + ' ' + request.target, reply.status))
            server_.log(access_line(request.client, request.method, request.target, reply.status, reply.body.size(),
                                    millis_since(started_)));
        write_reply(std::move(reply), parser_->get().version(), keep_alive, request.method == "HEAD");
    }

    // A request the parser gave up on gets its status and the connection ends.
    void refuse(int status, const char* why)
    {
        server_.log(cut_off_line(client_, why, parser_->got_some() ? buffer_.size() : 0, millis_since(started_)));
        state_ = State::writing;
        write_reply({status, std::string(why) + '\n'}, 11, false, false);
    }

    // The head is put together here: Beast's serializer cost a page's reply
    // more than all the rest of writing it.
    void write_reply(HttpReply reply, unsigned version, bool keep_alive, bool head_only)
    {
        const auto field = [this](std::string_view name, std::string_view value) {
            head_.append(name);
            head_ += ": ";
            head_.append(value);
            head_ += "\r\n";
        };
        head_.clear();
        head_ += "HTTP/";
        head_ += static_cast<char>('0' + version / 10 % 10);
        head_ += '.';
        head_ += static_cast<char>('0' + version % 10);
        head_ += ' ';
        head_ += std::to_string(reply.status);
        head_ += ' ';
        const auto reason = http::obsolete_reason(static_cast<http::status>(reply.status));
        head_.append(reason.data(), reason.size());
        head_ += "\r\n";
        field("Content-Type", reply.content_type);
        for (const auto& [name, value] : reply.headers)
            field(name, value);
        // Too many requests, or the database is out of reach: both pass soon.
        if (reply.status == 429 || reply.status == 503)
            field("Retry-After", "1");
        // HTTP/1.1 keeps a connection unless told; 1.0 closes it unless told.
        if (version >= 11 && !keep_alive)
            field("Connection", "close");
        else if (version < 11 && keep_alive)
            field("Connection", "keep-alive");
        field("Content-Length", std::to_string(reply.body.size()));
        head_ += "\r\n";
        body_ = std::move(reply.body);
        if (head_only)
            body_.clear();
        stream_.expires_after(WRITE_TIME);
        asio::async_write(stream_, std::array{asio::buffer(head_), asio::buffer(body_)},
                          [self = shared_from_this(), keep_alive](beast::error_code ec, std::size_t) {
                              if (self->state_ == State::closed)
                                  return;
                              if (ec || !keep_alive || self->server_.stopping_)
                                  return self->close();
                              self->parser_.reset();
                              self->wait_request();
                          });
    }

    // Logged, since no access line will name this client.
    void cut_off(const char* why)
    {
        server_.log(cut_off_line(client_, why, buffer_.size(), millis_since(started_)));
        close();
    }

public:
    void close()
    {
        if (state_ == State::closed)
            return;
        state_ = State::closed;
        const auto keep = shared_from_this();
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
        server_.forget(this);
    }

private:
    Impl& server_;
    Loop& loop_;
    Stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string head_;  // the reply under way
    std::string body_;
    const asio::ip::address address_;
    const std::string client_;  // the peer's address, as the log shows it
    const bool proxy_;
    bool health_check_ = false;
    State state_ = State::waiting;
    Clock::time_point started_ = Clock::now();
    int served_ = 0;
};

void HttpServer::Impl::accept(Loop& loop)
{
    if (stopping_ || loop.accepting)
        return;
    {
        std::lock_guard lock(clients_mutex_);
        if (static_cast<int>(connections_.size()) >= max_connections_) {
            loop.paused = true;  // forget() starts it again when a connection ends
            return;
        }
    }
    loop.accepting = true;
    loop.acceptor.async_accept([this, &loop](beast::error_code ec, Socket socket) {
        loop.accepting = false;
        if (stopping_)
            return;
        if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory
            || ec.value() == ENFILE) {
            // Out of files: let the connections under way end before trying again.
            loop.retry_timer.expires_after(std::chrono::milliseconds(100));
            loop.retry_timer.async_wait([this, &loop](beast::error_code wait_ec) {
                if (!wait_ec)
                    accept(loop);
            });
            return;
        }
        if (!ec)
            admit(loop, std::move(socket));
        accept(loop);
    });
}

void HttpServer::Impl::admit(Loop& loop, Socket socket)
{
    beast::error_code ec;
    const auto peer = socket.remote_endpoint(ec);
    if (ec)
        return;  // gone before we got to it
    const auto address = unmapped(peer.address());
    std::string client = address.to_string();
    // A balancer carries the connections of many clients.
    const bool proxy = is_trusted(address);
    const bool exempt = proxy || (!limits_.limit_loopback && address.is_loopback());
    socket.set_option(tcp::no_delay(true), ec);

    std::unique_lock lock(clients_mutex_);
    int& open = per_client_[client];
    if (!exempt && limits_.client_connections > 0 && open >= limits_.client_connections) {
        lock.unlock();
        // The socket is new and the reply small, so a send that does not wait is enough.
        static const std::string refusal = [] {
            const std::string body = "too many connections from this address\n";
            return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: "
                   + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        }();
        log(cut_off_line(client, "too many connections from this address", 0, 0));
        socket.non_blocking(true, ec);
        socket.write_some(asio::buffer(refusal), ec);
        socket.shutdown(tcp::socket::shutdown_both, ec);
        socket.close(ec);
        return;
    }
    ++open;
    auto connection = std::make_shared<Connection>(*this, loop, std::move(socket), address, proxy);
    connections_.emplace(connection.get(), connection);
    lock.unlock();
    ++loop.open;
    connection->start();
}

bool HttpServer::Impl::take_request_token(const std::string& client)
{
    if (limits_.client_rate <= 0)
        return true;
    std::lock_guard lock(clients_mutex_);
    const double rate = limits_.client_rate;
    const double burst = 2.0 * rate;
    const auto now = Clock::now();
    const auto refilled = [&](const Bucket& b) {
        return std::min(burst, b.tokens + rate * std::chrono::duration<double>(now - b.at).count());
    };
    if (buckets_.size() >= prune_at_) {
        std::erase_if(buckets_, [&](const auto& entry) { return refilled(entry.second) >= burst; });
        prune_at_ = std::max<std::size_t>(4096, 2 * buckets_.size());
    }
    auto& bucket = buckets_.try_emplace(client, Bucket{burst, now}).first->second;
    bucket.tokens = refilled(bucket);
    bucket.at = now;
    if (bucket.tokens < 1.0)
        return false;
    bucket.tokens -= 1.0;
    return true;
}

bool HttpServer::Impl::is_trusted(const asio::ip::address& address) const
{
    return std::find(trusted_.begin(), trusted_.end(), address) != trusted_.end();
}

std::optional<asio::ip::address> HttpServer::Impl::forwarded_client(const http::request_header<>& head) const
{
    // Each proxy appends the address it heard from, so the entries are read
    // from the right: past the trusted ones, the first is the client. Whatever
    // lies further left came from the client itself.
    std::string list;
    const auto fields = head.equal_range("X-Forwarded-For");
    for (auto field = fields.first; field != fields.second; ++field) {
        list += ',';
        list.append(field->value().data(), field->value().size());
    }
    std::string_view rest = list;
    while (!rest.empty()) {
        const auto comma = rest.rfind(',');
        std::string_view entry = rest.substr(comma + 1);
        rest = rest.substr(0, comma);
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t'))
            entry.remove_prefix(1);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t'))
            entry.remove_suffix(1);
        beast::error_code ec;
        const auto address = asio::ip::make_address(std::string(entry), ec);
        if (ec)
            return std::nullopt;
        if (!is_trusted(unmapped(address)))
            return unmapped(address);
    }
    return std::nullopt;
}

bool HttpServer::Impl::check_answer_changed(const std::string& check, int status)
{
    std::lock_guard lock(checks_mutex_);
    if (check_answers_.size() >= 1024)
        check_answers_.clear();
    const auto [known, fresh] = check_answers_.try_emplace(check, status);
    if (fresh)
        return true;
    if (known->second == status)
        return false;
    known->second = status;
    return true;
}

// On the connection's own loop.
void HttpServer::Impl::forget(Connection* connection)
{
    auto& loop = const_cast<Loop&>(connection->loop());
    {
        std::lock_guard lock(clients_mutex_);
        if (const auto it = per_client_.find(connection->client()); it != per_client_.end() && --it->second <= 0)
            per_client_.erase(it);
        connections_.erase(connection);
    }
    if (--loop.open == 0 && stopping_)
        loop.stop_timer.cancel();
    for (auto& other : loops_)
        if (other.get() != &loop && other->paused.exchange(false))
            asio::post(other->io, [this, l = other.get()] { accept(*l); });
    loop.paused = false;
    accept(loop);
}

std::vector<std::shared_ptr<HttpServer::Connection>> HttpServer::Impl::open_connections(const Loop& loop) const
{
    // A copy, since closing a connection takes it out of the map.
    std::vector<std::shared_ptr<Connection>> open;
    std::lock_guard lock(clients_mutex_);
    for (const auto& entry : connections_)
        if (&entry.second->loop() == &loop)
            open.push_back(entry.second);
    return open;
}

// On the loop's own thread, for each loop once stop() was called.
void HttpServer::Impl::stop_loop(Loop& loop)
{
    beast::error_code ignored;
    loop.acceptor.close(ignored);
    loop.retry_timer.cancel();
    for (const auto& connection : open_connections(loop))
        connection->stop();
    if (loop.open == 0)
        return;
    loop.stop_timer.expires_after(STOP_GRACE);
    loop.stop_timer.async_wait([this, &loop](beast::error_code ec) {
        if (ec)
            return;
        for (const auto& connection : open_connections(loop))
            connection->abandon();
    });
}

HttpReply HttpServer::Impl::call_handler(const HttpRequest& request)
{
    return answer([&] { return handler_(request); });
}

HttpReply HttpServer::Impl::answer(const LaterReply::Make& make)
{
    try {
        return make();
    } catch (const WouldWait&) {
        throw;
    } catch (const std::exception& e) {
        log(note_line(std::string("request failed: ") + e.what()));
    } catch (...) {
        log(note_line("request failed: unknown error"));
    }
    return {500, "internal error\n"};
}

HttpServer::HttpServer(HttpLimits limits, int threads, Handler handler, Log log)
    : impl_(std::make_unique<Impl>(limits, threads, std::move(handler), std::move(log)))
{
}

HttpServer::~HttpServer() = default;

int HttpServer::bind(const std::string& host, int port)
{
    auto& acceptor = impl_->loops_.front()->acceptor;
    beast::error_code ec;
    tcp::resolver resolver(impl_->loops_.front()->io);
    const auto endpoints = resolver.resolve(host, std::to_string(port),
                                            tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec) {
        bind_error_ = reason(ec);
        return -1;
    }
    for (const auto& entry : endpoints) {
        acceptor.close(ec);
        acceptor.open(entry.endpoint().protocol(), ec);
        if (ec) {
            bind_error_ = reason(ec);
            continue;
        }
        // SO_REUSEADDR lets a restarted server take the port while old
        // connections linger; SO_REUSEPORT would let two servers share it.
        acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
        acceptor.bind(entry.endpoint(), ec);
        if (!ec)
            acceptor.listen(listen_backlog(), ec);
        if (ec) {
            bind_error_ = reason(ec);
            continue;
        }
        // The other loops accept from the same socket, each through a descriptor of its own.
        for (auto& loop : impl_->loops_) {
            if (&loop->acceptor == &acceptor)
                continue;
            loop->acceptor.close(ec);
            const int copy = ::dup(acceptor.native_handle());
            if (copy < 0 || (loop->acceptor.assign(entry.endpoint().protocol(), copy, ec), ec)) {
                if (copy >= 0)
                    ::close(copy);
                bind_error_ = "cannot share the listening socket";
                acceptor.close(ec);
                return -1;
            }
        }
        return acceptor.local_endpoint().port();
    }
    acceptor.close(ec);
    return -1;
}

bool HttpServer::run()
{
    if (!impl_->loops_.front()->acceptor.is_open())
        return false;
    std::atomic<bool> served{true};
    const auto serve = [this, &served](Loop& loop) {
        impl_->accept(loop);
        try {
            loop.io.run();
        } catch (const std::exception& e) {
            impl_->log(note_line(std::string("network loop failed: ") + e.what()));
            served = false;
            stop();
        }
    };
    running_ = true;
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < impl_->loops_.size(); ++i)
        threads.emplace_back([&serve, &loop = *impl_->loops_[i]] {
            on_network_thread = true;
            serve(loop);
        });
    on_network_thread = true;
    serve(*impl_->loops_.front());
    on_network_thread = false;
    for (auto& thread : threads)
        thread.join();
    impl_->workers_.join();
    running_ = false;
    return served;
}

void HttpServer::stop()
{
    impl_->stopping_ = true;
    for (auto& loop : impl_->loops_)
        asio::post(loop->io, [impl = impl_.get(), l = loop.get()] { impl->stop_loop(*l); });
}

}  // namespace server
