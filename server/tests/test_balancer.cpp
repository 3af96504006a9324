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
#include <fstream>
#include <mutex>
#include <regex>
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

// Out of the box the balancer takes the address a single server would have,
// so it serves no other machine until told to.
TEST(Balancer, ListensOnLoopbackByDefault)
{
    std::ifstream config(MOSAICON_HAPROXY_CONFIG);
    const std::regex front(R"(^\s*presetenv\s+MOSAICON_FRONT\s+(\S+)\s*$)");
    std::smatch m;
    std::string address;
    for (std::string line; std::getline(config, line);)
        if (std::regex_match(line, m, front))
            address = m[1];
    EXPECT_EQ(address, "127.0.0.1:8350");
}

// Servers that trust the balancer log each editor's own address, and its
// health checks once, not every second.
TEST(Balancer, ServersLogTheEditorsAddressesAndChecksOnce)
{
    TempDir dir;
    struct Log {
        std::mutex mutex;
        std::string text;
    } logs[2];
    std::unique_ptr<RunningServer> servers[2];
    for (int i = 0; i < 2; ++i) {
        server::ServerSettings settings;
        settings.db_path = (dir / ("logos" + std::to_string(i) + ".db")).string();
        settings.limits.trusted_proxies = {"127.0.0.1"};
        settings.log = [&log = logs[i]](std::string_view line) {
            std::lock_guard lock(log.mutex);
            log.text.append(line);
        };
        servers[i] = std::make_unique<RunningServer>(settings);
    }
    const int front = free_port();
    const Haproxy haproxy(front, servers[0]->port(), servers[1]->port());
    ASSERT_TRUE(haproxy.started());
    // Editors on another machine: here, another loopback address.
    const auto ask_from = [front](const char* editor) {
        const Socket s(front, true, editor);
        s.send("GET /down.php?od_poz=0&cat=Love HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        return s.read_all();
    };
    httplib::Client client("127.0.0.1", front);
    client.set_connection_timeout(2);
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!client.Get("/down.php?od_poz=0&cat=Party") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(ask_from("127.0.0.3").starts_with("HTTP/1.1 200"));
    EXPECT_TRUE(ask_from("127.0.0.2").starts_with("HTTP/1.1 200"));
    std::this_thread::sleep_for(3500ms);  // three checks a server, or more

    std::string both;
    for (auto& log : logs) {
        std::lock_guard lock(log.mutex);
        const std::regex check(R"( 127\.0\.0\.1 "GET /down\.php\?od_poz=0&cat=Other" 200 )");
        EXPECT_EQ(std::distance(std::sregex_iterator(log.text.begin(), log.text.end(), check), std::sregex_iterator()), 1)
            << log.text;
        both += log.text;
    }
    EXPECT_NE(both.find(" 127.0.0.2 \"GET /down.php?od_poz=0&cat=Love\" 200 "), std::string::npos) << both;
    EXPECT_NE(both.find(" 127.0.0.3 \"GET /down.php?od_poz=0&cat=Love\" 200 "), std::string::npos) << both;
    EXPECT_EQ(both.find(" 127.0.0.1 \"GET /down.php?od_poz=0&cat=Love"), std::string::npos) << both;
}

}  // namespace
