// Helpers shared by the server tests: scratch folders, the editor's reply
// reader with the checks a server's reply must pass, and requests to a server on loopback.
#pragma once

#include "logo_server.h"
#include "protocol/addresses.h"
#include "protocol/reply.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace support {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "mosaicon-server-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

using Record = protocol::WebLogo;

struct Page {
    int page_no = 0;
    int page_count = 0;
    std::vector<Record> records;
};

// Reads a search reply with the editor's own reader and fails the test on
// anything the editor would stumble over or read differently from what was
// meant: a figure outside 16 bits, a blank or partial record, a record not
// closed by ";", a hex form that is not 252 upper-case digits.
inline Page parse_reply(const std::string& reply)
{
    Page page;
    std::int16_t page_no = -1;
    std::string page_count = "-1";
    const auto read = protocol::parse_reply(reply, page_no, page_count, page.records);
    EXPECT_TRUE(read.ok) << reply;
    page.page_no = page_no;
    const auto count = protocol::to_short(page_count);
    EXPECT_TRUE(count.has_value()) << "page count " << page_count;
    page.page_count = count.value_or(-1);
    if (read.parts == 0) {
        EXPECT_EQ(reply, protocol::EMPTY_REPLY) << "a reply without records";
        return page;
    }
    EXPECT_EQ(reply.back(), ';') << "the last record is not closed";
    page.records.pop_back();  // the blank entry after the last ";"
    for (const auto& r : page.records) {
        EXPECT_FALSE(r.name.empty()) << "blank record in " << reply;
        EXPECT_EQ(r.hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << r.name;
        EXPECT_GE(r.count, 0) << r.name;
    }
    EXPECT_LE(page.records.size(), 25u);
    EXPECT_GE(page.page_no, 1);
    EXPECT_LE(page.page_no, page.page_count);
    return page;
}

inline std::vector<std::string> names(const Page& page)
{
    std::vector<std::string> out;
    for (const auto& r : page.records)
        out.push_back(r.name);
    return out;
}

// Percent-encodes a query value as the editor does.
inline std::string encode(const std::string& text) { return protocol::percent_encode(text); }

// The logo code "L" and n in six digits.
inline std::string code(int n)
{
    std::ostringstream s;
    s << 'L' << std::setw(6) << std::setfill('0') << n;
    return s.str();
}

// A valid hex form, different for each seed.
inline std::string hex_of(int seed)
{
    std::string hex(252, '0');
    const std::string digits = std::to_string(seed);
    hex.replace(0, digits.size(), digits);
    return hex;
}

struct Reply {
    int status = 0;
    std::string body;
};

inline Reply get(httplib::Client& client, const std::string& target)
{
    const auto res = client.Get(target);
    if (!res) {
        ADD_FAILURE() << "no reply to " << target << ": " << httplib::to_string(res.error());
        return {};
    }
    return {res->status, res->body};
}

// A server in this process on a free loopback port, serving from a thread of its own.
class RunningServer {
public:
    explicit RunningServer(const server::ServerSettings& settings)
        : server_(std::make_unique<server::LogoServer>(settings)), port_(server_->bind("127.0.0.1", 0))
    {
        if (port_ <= 0)
            throw std::runtime_error("cannot bind a loopback port");
        thread_ = std::thread([this] { server_->listen(); });
        while (!server_->running())
            std::this_thread::yield();
    }
    ~RunningServer()
    {
        server_->stop();
        thread_.join();
    }
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    int port() const { return port_; }

    std::unique_ptr<httplib::Client> client() const
    {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
        c->set_keep_alive(true);
        c->set_connection_timeout(5);
        c->set_read_timeout(10);
        return c;
    }

private:
    std::unique_ptr<server::LogoServer> server_;
    int port_;
    std::thread thread_;
};

// The cluster that server/tests/with_postgres started, if any.
inline bool have_postgres() { return std::getenv("MOSAICON_TEST_PG_HOST") != nullptr; }

inline std::string pg_uri(const std::string& database)
{
    return std::string("postgresql://") + std::getenv("MOSAICON_TEST_PG_USER") + "@/" + database
           + "?host=" + std::getenv("MOSAICON_TEST_PG_HOST") + "&port=" + std::getenv("MOSAICON_TEST_PG_PORT");
}

// A new empty database in that cluster, for one test.
inline std::string new_pg_database()
{
    static std::atomic<int> made{0};
    const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(made++);
    PGconn* c = PQconnectdb(pg_uri("postgres").c_str());
    PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok)
        ADD_FAILURE() << PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    return pg_uri(name);
}

// Runs pg_ctl on that cluster: "stop -m fast", "start", "restart -m fast".
inline void pg_ctl(const std::string& action)
{
    const std::string command = std::string(std::getenv("MOSAICON_TEST_PG_CTL")) + " " + action + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Sanitizer builds run several times slower; their tests set this factor
// so time limits meant for a plain build still hold.
inline int slowdown()
{
    const char* factor = std::getenv("MOSAICON_TEST_SLOWDOWN");
    return factor ? std::max(1, std::atoi(factor)) : 1;
}

// A bare TCP connection to the server, for clients that do not behave.
class Socket {
public:
    // from: the loopback address to connect from, as a client on another machine would.
    explicit Socket(int port, bool blocking = true, const char* from = nullptr)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
        if (from) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            inet_pton(AF_INET, from, &source.sin_addr);
            EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&source), sizeof source), 0) << from;
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int rc = ::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
        EXPECT_TRUE(rc == 0 || (!blocking && errno == EINPROGRESS)) << "connect: " << std::strerror(errno);
    }
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd() const { return fd_; }

    bool send(std::string_view data) const
    {
        return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
    }

    // Everything the server sends until it closes the connection or the time is up.
    std::string read_all(std::chrono::milliseconds limit = std::chrono::seconds(5)) const
    {
        std::string out;
        const auto until = std::chrono::steady_clock::now() + limit;
        char buf[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return out;
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                return out;
            out.append(buf, static_cast<std::size_t>(n));
        }
    }

    // What the server sends first, once something comes or the time is up.
    std::string read_some(std::chrono::milliseconds limit = std::chrono::seconds(5)) const
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0)
            return {};
        char buf[4096];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    }

    // The server has closed its side: the next read ends at once.
    bool closed_by_server() const
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1)
            return false;
        char c;
        return ::recv(fd_, &c, 1, MSG_DONTWAIT) <= 0;
    }

private:
    int fd_ = -1;
};

}  // namespace support
