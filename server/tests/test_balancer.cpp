// server/deploy/haproxy.cfg as shipped, in front of two servers on one
// PostgreSQL database: one address serves everything, requests go to both
// servers, and a server that goes away drops out without failed requests.
#include "support.h"

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

using namespace support;
using namespace std::chrono_literals;

namespace {

// A loopback port that was free a moment ago.
int free_port()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

std::string haproxy_program()
{
    for (const char* p : {"/usr/sbin/haproxy", "/usr/local/sbin/haproxy"})
        if (std::filesystem::exists(p))
            return p;
    return "haproxy";
}

class Haproxy {
public:
    Haproxy(int front, int server1, int server2)
    {
        std::vector<std::string> env{"MOSAICON_FRONT=127.0.0.1:" + std::to_string(front),
                                     "MOSAICON_SERVER_1=127.0.0.1:" + std::to_string(server1),
                                     "MOSAICON_SERVER_2=127.0.0.1:" + std::to_string(server2)};
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        for (char** e = environ; *e; ++e)
            envp.push_back(*e);
        envp.push_back(nullptr);
        std::string program = haproxy_program();
        std::string config = MOSAICON_HAPROXY_CONFIG;
        std::string foreground = "-db";
        std::string quiet = "-q";
        std::string file = "-f";
        char* argv[] = {program.data(), foreground.data(), quiet.data(), file.data(), config.data(), nullptr};
        // The servers' sockets are open in this process and not marked close-on-exec:
        // HAProxy must not hold them, or a stopped server's port would still take connections.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        if (posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Haproxy()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Haproxy(const Haproxy&) = delete;
    Haproxy& operator=(const Haproxy&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

TEST(Balancer, OneAddressInFrontOfTwoServers)
{
    if (!have_postgres())
        GTEST_SKIP() << "no PostgreSQL cluster: run under server/tests/with_postgres";
    const std::string db = new_pg_database();
    std::atomic<int> searches[2] = {0, 0};
    std::unique_ptr<RunningServer> servers[2];
    for (int i = 0; i < 2; ++i) {
        server::ServerSettings settings;
        settings.db_path = db;
        settings.threads = 8;
        settings.log = [&searches, i](std::string_view line) {
            if (line.find("GET /down.php?od_poz=0&cat=None") != std::string_view::npos)
                ++searches[i];
        };
        servers[i] = std::make_unique<RunningServer>(settings);
    }
    const int front = free_port();
    const Haproxy haproxy(front, servers[0]->port(), servers[1]->port());
    ASSERT_TRUE(haproxy.started());
    httplib::Client client("127.0.0.1", front);
    client.set_connection_timeout(2);
    client.set_read_timeout(5);
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!client.Get("/down.php?od_poz=0&cat=Love") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);

    // An upload through the balancer is found by searches through it, whichever server answers.
    const std::string upload = "/add.php?cat=Nature&from=front&name=L424242&key=" + encode("northern lights")
                               + "&data=" + hex_of(42);
    ASSERT_EQ(get(client, upload).body, "OK");
    std::this_thread::sleep_for(200ms);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(names(parse_reply(get(client, "/down.php?od_poz=0&cat=None&str=northern").body)),
                  std::vector<std::string>{"L424242"});
    EXPECT_GT(searches[0], 0);
    EXPECT_GT(searches[1], 0);

    // One server goes away: every request is still answered, by the other.
    servers[1].reset();
    for (int i = 0; i < 20; ++i) {
        const auto r = get(client, "/down.php?od_poz=0&cat=None&str=lights");
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(names(parse_reply(r.body)), std::vector<std::string>{"L424242"});
    }
}

}  // namespace
