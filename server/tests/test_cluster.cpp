// Several servers on one PostgreSQL database, as behind a load balancer: what
// one acknowledges shows on the others, the database decides between them,
// and a database restart under load gives 503 or right answers, never wrong ones.
#include "logo_server.h"
#include "protocol.h"
#include "support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace support;
using namespace std::chrono_literals;

namespace {

// Builds an add.php upload in the Sport category from the uploader "cluster", with the keywords
// URL-encoded and the pixels of hex_of(7); the code is placed in the target as given.
std::string upload_target(const std::string& code, const std::string& key)
{
    return "/add.php?cat=Sport&from=cluster&name=" + code + "&key=" + encode(key) + "&data=" + hex_of(7);
}

// Two servers share one fresh PostgreSQL database, so anything one of them stores can reach the
// other only through that database; without a PostgreSQL cluster every test here is skipped.
class Cluster : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!have_postgres())
            GTEST_SKIP() << "no PostgreSQL cluster: run under server/tests/with_postgres";
        // Created once and handed to both servers, unlike a per-server database, which would make
        // every cross-server check fail.
        const std::string db = new_pg_database();
        for (auto& s : servers_) {
            server::ServerSettings settings;
            settings.db_path = db;
            settings.threads = 12;
            // Server logging is discarded so that the outage test's many refusals do not flood the
            // test output.
            settings.log = [](std::string_view) {};
            s = std::make_unique<RunningServer>(settings);
        }
    }

    // Makes the test thread's client for a server on first use and keeps it; the worker threads in
    // the tests below make their own clients from servers_ instead of using these.
    httplib::Client& client(std::size_t server)
    {
        if (!clients_[server])
            clients_[server] = servers_[server]->client();
        return *clients_[server];
    }

    Reply get(std::size_t server, const std::string& target) { return support::get(client(server), target); }

    // Asks until the check holds, for at most a second: the time a change may
    // take to reach another server.
    static bool within_a_second(const std::function<bool()>& check)
    {
        // After the deadline the check runs once more, so a change that lands during the last 10
        // ms sleep still counts as arriving in time.
        const auto end = std::chrono::steady_clock::now() + 1s;
        while (!check()) {
            if (std::chrono::steady_clock::now() > end)
                return check();
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    Page search(std::size_t server, const std::string& words)
    {
        return parse_reply(get(server, "/down.php?od_poz=0&cat=None&str=" + encode(words)).body);
    }

    std::unique_ptr<RunningServer> servers_[2];
    std::unique_ptr<httplib::Client> clients_[2];
};

// Each server must find the upload the other one acknowledged, and the code's uniqueness must hold
// across both.
TEST_F(Cluster, UploadThroughOneIsFoundThroughTheOther)
{
    EXPECT_EQ(get(0, upload_target(code(1), "relay baton")).body, "OK");
    EXPECT_TRUE(within_a_second([&] { return names(search(1, "baton")) == std::vector<std::string>{code(1)}; }));
    // And the other way round, on a category page too.
    EXPECT_EQ(get(1, upload_target(code(2), "relay finish")).body, "OK");
    EXPECT_TRUE(within_a_second([&] { return names(search(0, "relay")).size() == 2; }));
    const auto page = parse_reply(get(0, "/down.php?od_poz=0&cat=Sport").body);
    // Both uploads are in Sport and both are unused, so the later one, code(2), is expected at the
    // top of the category page.
    EXPECT_EQ(page.records.at(0).name, code(2)) << "the newest first among unused logos";
    // The code is taken for both.
    EXPECT_EQ(get(0, upload_target(code(2), "again")).status, 409);
}

// Four threads, two per server (t % 2 gives 0, 1, 0, 1), each send 15 usage notices; both servers
// must then report 4 × 15 = 60 uses, with no increment lost between them.
TEST_F(Cluster, UsageNoticesSentToBothAddUp)
{
    const std::string name = "LoveHeart";
    constexpr int per_thread = 15;
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            auto c = servers_[t % 2]->client();
            for (int i = 0; i < per_thread; ++i)
                EXPECT_EQ(support::get(*c, "/used.php?name=" + name).body, "OK");
        });
    for (auto& t : threads)
        t.join();
    for (std::size_t s = 0; s < 2; ++s) {
        EXPECT_TRUE(within_a_second([&] {
            const auto found = search(s, name);
            return !found.records.empty() && found.records[0].count == 4 * per_thread;
        })) << "server " << s;
        // After the 60 uses, LoveHeart is expected first on the Love category page of both
        // servers.
        EXPECT_EQ(parse_reply(get(s, "/down.php?od_poz=0&cat=Love").body).records.at(0).name, name);
    }
}

// In each of three rounds, eight threads (four per server) upload the same code at once; exactly
// one gets 200, the other seven get 409, and none gets any other status.
TEST_F(Cluster, OneCodeUploadedEightTimesAtOnceHasOneWinner)
{
    for (int round = 0; round < 3; ++round) {
        const std::string wanted = code(500 + round);
        std::atomic<int> stored{0}, taken{0}, other{0};
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                auto c = servers_[t % 2]->client();
                const int status = support::get(*c, upload_target(wanted, "race")).status;
                (status == 200 ? stored : status == 409 ? taken : other)++;
            });
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(stored, 1) << wanted;
        EXPECT_EQ(taken, 7) << wanted;
        EXPECT_EQ(other, 0) << wanted;
    }
    // Each round stores one "race" logo with a different code (500 to 502), so each server must
    // list exactly three.
    for (std::size_t s = 0; s < 2; ++s)
        EXPECT_TRUE(within_a_second([&] { return search(s, "race").records.size() == 3; })) << "server " << s;
}

// Clients keep both servers busy while the database restarts twice. Each
// answer is 503 or right; afterwards both servers serve again by themselves and
// hold every upload they acknowledged.
TEST_F(Cluster, DatabaseRestartUnderLoad)
{
    std::atomic<bool> running{true};
    std::atomic<int> served{0}, refused{0};
    std::mutex acknowledged_mutex;
    std::set<std::string> acknowledged;
    std::vector<std::thread> clients;
    // Four clients, two per server, cycle through an upload, a Party page and a usage notice;
    // upload codes are t * 10000 + i, so each thread's codes differ from the other threads'.
    for (std::size_t t = 0; t < 4; ++t)
        clients.emplace_back([&, t] {
            auto c = servers_[t % 2]->client();
            // A 5-second read timeout turns a server stuck on the dead database into a missing
            // reply, which fails the test and ends that client.
            c->set_read_timeout(5);
            for (int i = 0; running; ++i) {
                const std::string target = i % 3 == 0   ? upload_target(code(static_cast<int>(t) * 10000 + i), "outage")
                                           : i % 3 == 1 ? "/down.php?od_poz=0&cat=Party"
                                                        : "/used.php?name=PartyBalloons";
                const auto res = c->Get(target);
                if (!res) {
                    ADD_FAILURE() << "no reply to " << target;
                    return;
                }
                // A 503 is an allowed answer during the outage; it is counted, and the client
                // pauses 5 ms before its next request.
                if (res->status == 503) {
                    ++refused;
                    std::this_thread::sleep_for(5ms);
                    continue;
                }
                ++served;
                EXPECT_EQ(res->status, 200) << target << ": " << res->body;
                // Only uploads answered "OK" go into acknowledged, and only those must survive the
                // restarts; a 200 reply with another body is not recorded.
                if (i % 3 == 0 && res->body == "OK") {
                    std::lock_guard lock(acknowledged_mutex);
                    acknowledged.insert(code(static_cast<int>(t) * 10000 + i));
                } else if (i % 3 == 1) {
                    const auto page = parse_reply(res->body);
                    // A served category page must be a full page of 25 records, never a short or
                    // empty one.
                    EXPECT_EQ(page.records.size(), 25u);
                } else {
                    EXPECT_EQ(res->body, "OK");
                }
            }
        });
    // Timeline: 300 ms of load, a fast restart, 300 ms, a fast stop, 500 ms with the database
    // down, a start, then 300 ms more before recovery is checked.
    std::this_thread::sleep_for(300ms);
    pg_ctl("restart -m fast");
    std::this_thread::sleep_for(300ms);
    pg_ctl("stop -m fast");
    std::this_thread::sleep_for(500ms);
    pg_ctl("start");
    std::this_thread::sleep_for(300ms);
    // Back by themselves: a page is served by both within a few seconds.
    for (std::size_t s = 0; s < 2; ++s) {
        // Each server gets up to 10 seconds, polled every 50 ms, to serve a page again without
        // being restarted itself.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (get(s, "/down.php?od_poz=0&cat=Party").status != 200 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(get(s, "/down.php?od_poz=0&cat=Party").status, 200) << "server " << s;
    }
    // Load keeps running for 300 ms against the recovered servers before the clients stop.
    std::this_thread::sleep_for(300ms);
    running = false;
    for (auto& t : clients)
        t.join();
    // A run with no 503 at all would mean the restarts fell outside the load and proved nothing.
    EXPECT_GT(refused, 0) << "the outage was not noticed";
    EXPECT_GT(served, 0);

    // Every acknowledged upload is on both servers.
    for (std::size_t s = 0; s < 2; ++s)
        EXPECT_TRUE(within_a_second([&] {
            std::set<std::string> listed;
            // Pages through the search for "outage" 25 records at a time until a page comes back
            // empty; acknowledged is read without its mutex because all client threads have been
            // joined.
            for (std::int64_t offset = 0;; offset += 25) {
                const auto r = get(s, "/down.php?od_poz=" + std::to_string(offset) + "&cat=None&str=outage");
                const auto page = parse_reply(r.body);
                if (page.records.empty())
                    break;
                for (const auto& rec : page.records)
                    listed.insert(rec.name);
            }
            // Both containers are std::set and so are sorted, as std::includes requires; listed
            // may hold extra codes that were stored but whose reply was a 503 or was lost.
            return std::includes(listed.begin(), listed.end(), acknowledged.begin(), acknowledged.end());
        })) << "server " << s;
}

}  // namespace
