// The mosaicon-server program itself: its command line, its log, and a clean
// stop on SIGINT and SIGTERM with everything stored.
#include "support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

extern char** environ;

using namespace support;
using namespace std::chrono_literals;

namespace {

struct Child {
    pid_t pid = -1;
    std::filesystem::path log;
};

// Starts the server in dir with its standard output and error going to files there.
Child spawn(const TempDir& dir, const std::vector<std::string>& args, const std::string& name = "server")
{
    Child run;
    run.log = dir / (name + ".err");
    const auto out = (dir / (name + ".out")).string();
    const auto err = run.log.string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all{MOSAICON_SERVER};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&run.pid, MOSAICON_SERVER, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0);
    return run;
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The exit status, or -1 when the program does not end in time.
int wait_exit(pid_t pid, std::chrono::milliseconds limit = 10s)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// The port from the start-up line, once the server has written it.
int wait_port(const Child& run)
{
    const std::regex serving(R"(serving \d+ logos from .* at http://127\.0\.0\.1:(\d+))");
    for (int i = 0; i < 1000; ++i) {
        std::smatch m;
        const std::string log = read_file(run.log);
        if (std::regex_search(log, m, serving))
            return std::stoi(m[1]);
        if (waitpid(run.pid, nullptr, WNOHANG) == run.pid) {
            ADD_FAILURE() << "server ended: " << log;
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "server did not start: " << read_file(run.log);
    return -1;
}

int run_to_end(const TempDir& dir, const std::vector<std::string>& args)
{
    return wait_exit(spawn(dir, args, "once").pid);
}

TEST(Program, HelpAndWrongCommandLines)
{
    TempDir dir;
    EXPECT_EQ(run_to_end(dir, {"--help"}), 0);
    const std::string help = read_file(dir / "once.out");
    for (const char* option : {"--db FILE", "--listen ADDRESS", "--port N", "--threads N", "--no-seed", "8350", "logos.db",
                               "127.0.0.1", "--request-timeout S", "--idle-timeout S", "--max-connections N",
                               "--client-connections N", "--client-rate N", "--limit-loopback"})
        EXPECT_NE(help.find(option), std::string::npos) << option;

    for (const auto& args : std::initializer_list<std::vector<std::string>> {{"--port", "70000"}, {"--bogus"}, {"--db"}}) {
        EXPECT_EQ(run_to_end(dir, args), 2) << args.front();
        EXPECT_NE(read_file(dir / "once.err").find("Usage:"), std::string::npos);
    }

    // A file that is no database, or a port that is taken, ends the program with a reason.
    std::ofstream(dir / "junk.db") << std::string(4096, 'x');
    EXPECT_EQ(run_to_end(dir, {"--db", (dir / "junk.db").string(), "--port", "0"}), 1);
    EXPECT_NE(read_file(dir / "once.err").find("database"), std::string::npos);

    const Child holder = spawn(dir, {"--db", (dir / "a.db").string(), "--port", "0"});
    const int port = wait_port(holder);
    EXPECT_EQ(run_to_end(dir, {"--db", (dir / "b.db").string(), "--port", std::to_string(port)}), 1);
    EXPECT_NE(read_file(dir / "once.err").find("cannot listen"), std::string::npos);
    EXPECT_NE(read_file(dir / "once.err").find("port " + std::to_string(port) + ": address already in use"),
              std::string::npos)
        << read_file(dir / "once.err");
    kill(holder.pid, SIGTERM);
    EXPECT_EQ(wait_exit(holder.pid), 0);
}

TEST(Program, StopsCleanlyOnSignalsWithNothingLost)
{
    TempDir dir;
    const std::string db = (dir / "logos.db").string();
    const std::string hex(252, 'F');
    int n = 0;
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        const Child run = spawn(dir, {"--db", db, "--port", "0", "--threads", "4"});
        const int port = wait_port(run);
        ASSERT_GT(port, 0);
        {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            // Everything stored before this run must still be there.
            EXPECT_EQ(parse_reply(get(client, "/down.php?od_poz=0&cat=None&str=kept").body).records.size(),
                      static_cast<std::size_t>(n));
            const std::string code = "L00000" + std::to_string(++n);
            EXPECT_EQ(get(client, "/add.php?cat=Sport&from=&name=" + code + "&key=kept&data=" + hex).status, 200);
            EXPECT_EQ(get(client, "/used.php?name=" + code).body, "OK");
            // Under SIGTERM the connection stays open while the signal comes.
            if (signal == SIGTERM)
                kill(run.pid, signal);
        }
        if (signal == SIGINT)
            kill(run.pid, signal);
        EXPECT_EQ(wait_exit(run.pid), 0);
        EXPECT_FALSE(std::filesystem::exists(db + "-wal"));
        const std::string log = read_file(run.log);
        EXPECT_NE(log.find("\"GET /used.php?name=L00000"), std::string::npos) << log;
        EXPECT_NE(log.find(signal == SIGTERM ? "stopping on SIGTERM" : "stopping on SIGINT"), std::string::npos);
        EXPECT_NE(log.find("stopped"), std::string::npos);
    }

    const Child run = spawn(dir, {"--db", db, "--port", "0"});
    const int port = wait_port(run);
    httplib::Client client("127.0.0.1", port);
    const Page kept = parse_reply(get(client, "/down.php?od_poz=0&cat=None&str=kept").body);
    EXPECT_EQ(names(kept), (std::vector<std::string>{"L000002", "L000001"}));
    for (const auto& r : kept.records)
        EXPECT_EQ(r.count, 1);
    kill(run.pid, SIGTERM);
    EXPECT_EQ(wait_exit(run.pid), 0);
}

TEST(Program, StopsPromptlyWhateverTheClientsDo)
{
    TempDir dir;
    const Child run = spawn(dir, {"--db", (dir / "logos.db").string(), "--port", "0"});
    const int port = wait_port(run);
    ASSERT_GT(port, 0);
    // Clients that trickle their requests, one that says nothing at all, and
    // one keep-alive connection that has had its reply and waits.
    std::vector<Socket> slow;
    for (int i = 0; i < 8; ++i) {
        slow.emplace_back(port);
        slow.back().send("GET /down.php?od_poz=0&cat=");
    }
    const Socket silent(port);
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    EXPECT_EQ(get(client, "/down.php?od_poz=0&cat=Love").status, 200);
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        while (!done) {
            for (const auto& s : slow)
                s.send("L");
            std::this_thread::sleep_for(200ms);
        }
    });
    std::this_thread::sleep_for(300ms);

    const auto sent = std::chrono::steady_clock::now();
    kill(run.pid, SIGTERM);
    const int status = wait_exit(run.pid, 5s);
    const auto took = std::chrono::steady_clock::now() - sent;
    done = true;
    trickle.join();
    EXPECT_EQ(status, 0) << "still running 5 s after SIGTERM";
    EXPECT_LT(took, 5s);
    const std::string log = read_file(run.log);
    EXPECT_NE(log.find("127.0.0.1 cut off: the server is stopping"), std::string::npos) << log;
    EXPECT_NE(log.find("stopped"), std::string::npos) << log;
}

}  // namespace
