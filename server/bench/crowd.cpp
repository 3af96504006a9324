// Clients that do not behave, for the load benchmark.
//   mosaicon-server-crowd slow N PORT SECONDS
//       N connections that each send one byte of a request header a second,
//       and connect again when the server cuts them off.
//   mosaicon-server-crowd burst N PORT
//       N connections opened at once, each asking for a page; prints how long
//       it took until every one was answered.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int connect_to(int port, bool blocking)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void raise_file_limit()
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

int slow(int n, int port, int seconds)
{
    const std::string request = "GET /down.php?od_poz=0&cat=Party HTTP/1.1\r\nHost: bench\r\nX-Padding: "
                                + std::string(4000, 'x') + "\r\n\r\n";
    std::vector<int> fds(static_cast<std::size_t>(n), -1);
    std::vector<std::size_t> sent(fds.size(), 0);
    int reconnects = 0;
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i] >= 0 && ::send(fds[i], &request[sent[i] % request.size()], 1, MSG_NOSIGNAL) != 1) {
                ::close(fds[i]);
                fds[i] = -1;
                ++reconnects;
            }
            if (fds[i] < 0) {
                fds[i] = connect_to(port, true);
                sent[i] = 0;
                if (fds[i] >= 0 && ::send(fds[i], request.data(), 1, MSG_NOSIGNAL) != 1) {
                    ::close(fds[i]);
                    fds[i] = -1;
                }
            }
            ++sent[i];
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::printf("%d slow clients held for %d s; %d cut off by the server and connected again\n", n, seconds,
                reconnects);
    return 0;
}

int burst(int n, int port)
{
    const std::string request = "GET /down.php?od_poz=0&cat=Party HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n";
    struct Client {
        int fd;
        int stage = 0;  // 0 connecting, 1 reading, 2 answered, 3 failed
        std::size_t bytes = 0;
        Clock::duration took{};
    };
    const auto began = Clock::now();
    std::vector<Client> clients;
    for (int i = 0; i < n; ++i)
        clients.push_back({connect_to(port, false)});
    int open = 0;
    for (auto& c : clients)
        if (c.fd < 0)
            c.stage = 3;
        else
            ++open;
    const auto until = began + std::chrono::seconds(60);
    std::vector<pollfd> polls;
    std::vector<Client*> which;
    while (open > 0 && Clock::now() < until) {
        polls.clear();
        which.clear();
        for (auto& c : clients)
            if (c.stage < 2) {
                polls.push_back({c.fd, static_cast<short>(c.stage == 0 ? POLLOUT : POLLIN), 0});
                which.push_back(&c);
            }
        if (::poll(polls.data(), polls.size(), 100) <= 0)
            continue;
        for (std::size_t k = 0; k < polls.size(); ++k) {
            Client& c = *which[k];
            if (!polls[k].revents)
                continue;
            if (c.stage == 0) {
                c.stage = ::send(c.fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) ? 1 : 3;
                open -= c.stage == 3;
                continue;
            }
            char buf[16384];
            const ssize_t got = ::recv(c.fd, buf, sizeof buf, 0);
            if (got > 0) {
                if (c.bytes == 0 && !std::string_view(buf, static_cast<std::size_t>(got)).starts_with("HTTP/1.1 200 "))
                    c.stage = 3;
                c.bytes += static_cast<std::size_t>(got);
                continue;
            }
            c.stage = c.stage == 1 && c.bytes > 0 ? 2 : 3;
            c.took = Clock::now() - began;
            --open;
        }
    }
    std::vector<double> times;
    int failed = 0;
    for (auto& c : clients) {
        if (c.stage == 2)
            times.push_back(std::chrono::duration<double, std::milli>(c.took).count());
        else
            ++failed;
        if (c.fd >= 0)
            ::close(c.fd);
    }
    std::sort(times.begin(), times.end());
    const auto at = [&](double share) {
        return times.empty() ? 0.0 : times[std::min(times.size() - 1, static_cast<std::size_t>(share * times.size()))];
    };
    std::printf("burst of %d connections: %zu answered, %d not; median %.0f ms, p99 %.0f ms, all in %.0f ms\n", n,
                times.size(), failed, at(0.5), at(0.99), times.empty() ? 0.0 : times.back());
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    raise_file_limit();
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "slow")
        return slow(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    if (args.size() == 3 && args[0] == "burst")
        return burst(std::atoi(argv[2]), std::atoi(argv[3]));
    std::fputs("usage: mosaicon-server-crowd slow N PORT SECONDS | burst N PORT\n", stderr);
    return 2;
}
