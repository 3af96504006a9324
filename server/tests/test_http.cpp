// The server as the editor meets it: real HTTP over loopback to a server
// running in this process on a database of its own, of each engine.
#include "logo_server.h"
#include "protocol.h"
#include "samples.h"
#include "support.h"

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

using namespace support;
using namespace std::chrono_literals;

namespace {

// Each parameterized suite below is run once per engine, so every ServerTest check must hold alike
// on SQLite and PostgreSQL.
enum class Engine { sqlite, postgresql };

// Turns the parameter into the suffix gtest puts on each instantiated test's name, so a failure
// shows which engine it came from.
std::string engine_name(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::sqlite ? "SQLite" : "PostgreSQL";
}

// A new database of the engine: a file in dir, or a database in the test cluster.
std::string new_database(Engine engine, const TempDir& dir)
{
    // For SQLite the file sits inside the test's own TempDir, so each test starts on an empty
    // database that is removed with the directory. For PostgreSQL the string comes from
    // new_pg_database and is later used as the connection string.
    return engine == Engine::sqlite ? (dir / "logos.db").string() : new_pg_database();
}

// Expands to a bare if statement ending in GTEST_SKIP, which returns from the enclosing function.
// It must therefore be used as a whole statement at the top level of SetUp or a test body, before
// anything that needs the engine.
#define SKIP_WITHOUT_ENGINE(engine)                                                                            \
    if ((engine) == Engine::postgresql && !have_postgres())                                                    \
    GTEST_SKIP() << "no PostgreSQL cluster: run under server/tests/with_postgres"

// Each test gets its own directory and database from SetUp. start launches a server in this
// process with a controllable clock and a captured log. stop, or the destructor, shuts it down
// again, so a test can stop and start on the same database to act as a restart.
class ServerTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        // The skip must come before new_database, so that a missing cluster never reaches
        // new_pg_database.
        SKIP_WITHOUT_ENGINE(GetParam());
        db_ = new_database(GetParam(), dir_);
    }
    // server_ is declared before log_mutex_ and log_, so member destruction alone would destroy
    // the log before the server whose log callback writes to it. Stopping here ends the server
    // first.
    ~ServerTest() override { stop(); }

    // Builds fresh settings on each call, so limits given to one start do not carry into the next.
    // The clock returns now_ and then advances it by step_. With the start value and step 1, three
    // calls return the start, start+1 and start+2. With step_ set to 0, every call returns the
    // same time.
    void start(bool seed, server::HttpLimits limits = {})
    {
        server::ServerSettings settings;
        settings.db_path = db_path();
        settings.seed = seed;
        settings.limits = limits;
        settings.clock = [this] { return now_.fetch_add(step_); };
        // The log callback may run on server threads while the test reads log(), so both sides
        // take log_mutex_.
        settings.log = [this](std::string_view line) {
            std::lock_guard lock(log_mutex_);
            log_.append(line);
        };
        // client_ is made only after server_ exists, because client() asks server_ for its
        // connection.
        server_ = std::make_unique<RunningServer>(settings);
        client_ = client();
    }

    void stop()
    {
        // The client is made from the server, so it is dropped first. Resetting both lets a later
        // start open the same database again.
        client_.reset();
        server_.reset();
    }

    // Gives a new client on each call, so threads that upload at once each get a connection of
    // their own instead of sharing client_.
    std::unique_ptr<httplib::Client> client() const { return server_->client(); }
    int port() const { return server_->port(); }

    const std::string& db_path() const { return db_; }

    std::string log() const
    {
        std::lock_guard lock(log_mutex_);
        return log_;
    }

    // Goes through client_, so it requires start to have run and client_ not to have been reset.
    Reply get(const std::string& target) { return support::get(*client_, target); }

    // EXPECT rather than ASSERT: a wrong status is recorded, but the body is still returned, so
    // the caller's own comparison also reports what came back.
    std::string ok_body(const std::string& target)
    {
        const auto r = get(target);
        EXPECT_EQ(r.status, 200) << target << ": " << r.body;
        return r.body;
    }

    Page page(const std::string& category, std::int64_t offset)
    {
        // od_poz carries the offset and cat the category. parse_reply, from the support code,
        // turns the reply text into a Page.
        return parse_reply(ok_body("/down.php?od_poz=" + std::to_string(offset) + "&cat=" + category));
    }

    Page search(const std::string& words, std::int64_t offset = 0, const std::string& category = "None")
    {
        // The words are URL-encoded but the category is not. The default category "None" is the
        // value these tests use to search across all categories.
        return parse_reply(
            ok_body("/down.php?od_poz=" + std::to_string(offset) + "&cat=" + category + "&str=" + encode(words)));
    }

    // Every logo of a listing, page after page.
    std::vector<Record> all_of(const std::function<Page(std::int64_t)>& page_at)
    {
        std::vector<Record> all;
        // Asks offsets 0, 25, 50 and so on until a page comes back empty. Each nonempty page must
        // report page number offset/25+1; offset 50 must say page 3. A listing of exactly 25 logos
        // takes two requests, the second returning the empty page. An empty listing yields an
        // empty vector.
        for (std::int64_t offset = 0;; offset += 25) {
            const Page p = page_at(offset);
            if (p.records.empty())
                break;
            EXPECT_EQ(p.page_no, offset / 25 + 1);
            all.insert(all.end(), p.records.begin(), p.records.end());
        }
        return all;
    }

    // Static so the case tables can build targets without a running server. Only from and key are
    // URL-encoded. The category, code and data go in raw, which lets tests put characters such as
    // "%20" straight into data.
    static std::string upload_target(const std::string& code, const std::string& category = "Other",
                                     const std::string& key = "", const std::string& hex = hex_of(1),
                                     const std::string& from = "tester")
    {
        return "/add.php?cat=" + category + "&from=" + encode(from) + "&name=" + code + "&key=" + encode(key)
               + "&data=" + hex;
    }

    void upload(const std::string& code, const std::string& category = "Other", const std::string& key = "",
                const std::string& hex = hex_of(1))
    {
        // An upload counts as done only on status 200 with the body exactly "OK". Every other
        // answer is a test failure here; tests that expect refusals call get directly.
        const auto r = get(upload_target(code, category, key, hex));
        EXPECT_EQ(r.status, 200) << code << ": " << r.body;
        EXPECT_EQ(r.body, "OK");
    }

    void use(const std::string& name, int times = 1)
    {
        // Each call sends one usage notice, so use(x, 3) should raise x's count by three. Every
        // notice must be acknowledged with "OK".
        for (int i = 0; i < times; ++i)
            EXPECT_EQ(ok_body("/used.php?name=" + encode(name)), "OK");
    }

    TempDir dir_;
    std::string db_;
    // Atomic because the clock callback runs on server threads. The start value is just a fixed
    // origin; the tests depend only on how it steps.
    std::atomic<std::int64_t> now_{1'700'000'000'000};
    // Tests change the step while the server is running, for example to give several uploads the
    // same time.
    std::atomic<std::int64_t> step_{1};
    std::unique_ptr<RunningServer> server_;
    std::unique_ptr<httplib::Client> client_;
    // Mutable so the const log() can lock it.
    mutable std::mutex log_mutex_;
    std::string log_;
};

TEST_P(ServerTest, PagesBreakAtTwentyFiveLogos)
{
    start(false);
    // Uploads made one after another come newest first while nobody has used them.
    int uploaded = 0;
    // Uploads are made as code(1), code(2) and so on, one clock step apart, so the newest is
    // code(uploaded). Slice [from, to) of the newest-first order is code(uploaded-from) down to
    // code(uploaded-to+1). With 26 uploaded and slice [25, 26), that is code(1) alone.
    const auto newest_first = [&](int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i < to; ++i)
            out.push_back(code(uploaded - i));
        return out;
    };
    // Each row gives the number of uploads, the offset asked, the page number and page count
    // expected, and which slice of the newest-first order should be shown. An offset at or past
    // the total gives page 0 of 0 and no records. An offset that is not a multiple of 25 still
    // returns 25 logos from that point: offset 10 of 50 shows items 10 to 34 and reports page 1 of
    // 2.
    const struct {
        int total;
        std::int64_t offset;
        int page_no, page_count, first, end;
    } cases[] = {
        {25, 0, 1, 1, 0, 25},
        {25, 25, 0, 0, 0, 0},
        {26, 0, 1, 2, 0, 25},
        {26, 25, 2, 2, 25, 26},
        {26, 50, 0, 0, 0, 0},
        {50, 0, 1, 2, 0, 25},
        {50, 25, 2, 2, 25, 50},
        {50, 49, 2, 2, 49, 50},
        {50, 50, 0, 0, 0, 0},
        {50, 10, 1, 2, 10, 35},
    };
    for (const auto& c : cases) {
        // The totals only grow from row to row, so uploads carry over and only the missing ones
        // are added.
        while (uploaded < c.total)
            upload(code(++uploaded), "Nature");
        SCOPED_TRACE("offset " + std::to_string(c.offset) + " of " + std::to_string(c.total));
        const Page p = page("Nature", c.offset);
        EXPECT_EQ(p.page_no, c.page_no);
        EXPECT_EQ(p.page_count, c.page_count);
        EXPECT_EQ(names(p), newest_first(c.first, c.end));
    }
    // The same reply as an offset past the end: no page and no logos.
    EXPECT_EQ(ok_body("/down.php?od_poz=0&cat=Love"), "0*0*") << "other categories stay empty";
}

TEST_P(ServerTest, OrderIsMostUsedThenNewestThenName)
{
    start(false);
    // With a zero step the clock returns the same value three times, so these three logos tie on
    // time and the order falls to their names.
    step_ = 0;  // three uploads at the same moment
    upload(code(300), "Sport", "match");
    upload(code(100), "Sport", "match");
    upload(code(200), "Sport", "match");
    step_ = 1;
    // Moves the clock well past the tied uploads, so the next two are clearly newer than the first
    // three.
    now_ += 10;
    upload(code(400), "Sport", "match");
    upload(code(500), "Sport", "match");
    use(code(200), 2);
    use(code(400));
    use(code(500));

    // 200 is used most; 500 and 400 tie on uses and 500 is newer; 100 and 300
    // tie on both and go by name, whatever the order of their upload.
    const std::vector<std::string> order{code(200), code(500), code(400), code(100), code(300)};
    const Page by_category = page("Sport", 0);
    EXPECT_EQ(names(by_category), order);
    std::vector<int> counts;
    for (const auto& r : by_category.records)
        counts.push_back(r.count);
    EXPECT_EQ(counts, (std::vector<int>{2, 1, 1, 0, 0}));
    EXPECT_EQ(names(search("match")), order) << "keyword results in the same order";
}

TEST_P(ServerTest, UsageNoticesCountAndMoveLogosForward)
{
    start(true);
    // The seeded Love listing must span more than one page, so its last logo starts well behind
    // the front.
    const auto before = all_of([&](std::int64_t o) { return page("Love", o); });
    ASSERT_GT(before.size(), 25u);
    const std::string last = before.back().name;
    // Three uses give the last logo more uses than any other in Love, and it must then lead page
    // one. The search by its name must show the same count.
    use(last, 3);
    const Page first = page("Love", 0);
    ASSERT_FALSE(first.records.empty());
    EXPECT_EQ(first.records[0].name, last);
    EXPECT_EQ(first.records[0].count, 3);
    EXPECT_EQ(search(last).records.at(0).count, 3);

    // Names nobody knows change nothing, yet are acknowledged like any notice.
    const std::string unchanged = ok_body("/down.php?od_poz=0&cat=Love");
    // The list covers an empty name, an unknown name, a known word in the wrong case and encoded
    // punctuation. Each gets "OK", and the listing must come back byte for byte unchanged.
    for (const char* name : {"", "NoSuchLogo", "love", "%2A%3B", "L000000"})
        EXPECT_EQ(ok_body(std::string("/used.php?name=") + name), "OK") << name;
    EXPECT_EQ(ok_body("/down.php?od_poz=0&cat=Love"), unchanged);
    // A missing name or a name given twice is refused outright rather than acknowledged.
    EXPECT_EQ(get("/used.php").status, 400);
    EXPECT_EQ(get("/used.php?name=a&name=b").status, 400);
}

// A plain parameterized fixture with no server, so the test can seed the database through storage
// before any server opens it.
class ServerCounts : public ::testing::TestWithParam<Engine> {};

TEST_P(ServerCounts, StoredCountsPastSixteenBitsAreClampedButStillOrder)
{
    SKIP_WITHOUT_ENGINE(GetParam());
    TempDir dir;
    const auto path = new_database(GetParam(), dir);
    {
        // Storage is opened inside this scope so it is closed before the server opens the same
        // database.
        const auto db = server::open_storage(path);
        std::vector<server::LogoRow> rows;
        // A std::map visits its entries in name order, Huge, Low and Top, whatever order they are
        // written in. The listing order must therefore come from the counts. Each count also gives
        // the row its distinct data through hex_of.
        for (const auto& [name, count] : std::map<std::string, std::int64_t>{{"Huge", 40000}, {"Top", 32767}, {"Low", 5}}) {
            server::LogoRow row;
            // The listing asked for is Mobile, so this test expects category number 2 to be served
            // as Mobile.
            row.category = 2;
            row.name = name;
            row.hex = hex_of(static_cast<int>(count));
            row.count = count;
            row.created = 1;
            rows.push_back(row);
        }
        ASSERT_TRUE(db->seed(rows));
    }
    server::ServerSettings settings;
    settings.db_path = path;
    settings.log = [](std::string_view) {};
    const RunningServer s(settings);
    const auto client = s.client();
    // The second round runs after a use of Top, which raises its stored count to 32768. The reply
    // still shows 32767 for both Huge (40000) and Top. The order stays Huge, Top, Low, so ordering
    // uses the stored value, not the clamped one.
    for (int i = 0; i < 2; ++i) {
        const Page p = parse_reply(support::get(*client, "/down.php?od_poz=0&cat=Mobile").body);
        EXPECT_EQ(names(p), (std::vector<std::string>{"Huge", "Top", "Low"}));
        ASSERT_EQ(p.records.size(), 3u);
        EXPECT_EQ(p.records[0].count, 32767);
        EXPECT_EQ(p.records[1].count, 32767);
        EXPECT_EQ(support::get(*client, "/used.php?name=Top").body, "OK");
    }
}

// Which sample logos a keyword search should find: every word of the text is
// the start of a word of the logo's name or keywords, in any case.
std::set<std::string> expected_matches(const std::string& text, const std::optional<int>& category = {})
{
    // std::tolower on single bytes folds only ASCII letters. The reference is therefore meant for
    // plain ASCII search texts, like the ones KeywordSearchMatchesEveryWordAsAPrefix passes.
    const auto lower = [](std::string s) {
        for (auto& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::vector<std::string> wanted;
    std::istringstream in(lower(text));
    // Words are split on whitespace. An empty or blank text yields no words, and all_of over no
    // words is true, so every sample logo would count as a match.
    for (std::string w; in >> w;)
        wanted.push_back(w);
    std::set<std::string> found;
    for (const auto& row : server::sample_logos(0)) {
        // With a category number, rows of other categories are skipped. Without one, all
        // categories count.
        if (category && row.category != *category)
            continue;
        std::vector<std::string> words{lower(row.name)};
        std::istringstream kw(lower(row.keywords));
        for (std::string w; kw >> w;)
            words.push_back(w);
        // Each wanted word must be a prefix of some word of the name or keywords. "kis" matches a
        // keyword "kissing", but "kissing" does not match "kiss".
        const bool all = std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
            return std::any_of(words.begin(), words.end(), [&](const std::string& k) { return k.starts_with(w); });
        });
        if (all)
            found.insert(row.name);
    }
    return found;
}

std::set<std::string> name_set(const std::vector<Record>& records)
{
    std::set<std::string> s;
    // A logo that appears twice, on one page or across pages, records a failure. A set alone would
    // have hidden the repeat.
    for (const auto& r : records)
        EXPECT_TRUE(s.insert(r.name).second) << r.name << " shown twice";
    return s;
}

// Accents and case change nothing a word finds, and both engines find the same logos.
TEST_P(ServerTest, AccentsAndCaseMatchAlikeOnEitherEngine)
{
    start(false);
    // code(i+1) gets keywords[i] and distinct data, so the case table below refers to these logos
    // by the numbers 1 to 10.
    const std::vector<std::string> keywords{"café crème", "Ñandú", "Łódź", "Straße", "Ærøskøbing", "naïve façade",
                                            "Ελλάδα", "Ёлка", "cafeteria", "São Paulo"};
    for (std::size_t i = 0; i < keywords.size(); ++i)
        upload(code(static_cast<int>(i) + 1), "Other", keywords[i], hex_of(static_cast<int>(i) + 1));
    // Each row gives a search text and the numbers of the logos it must find. "cafe" finds 1
    // through "café" and 9 through "cafeteria", so accents fold and words match as prefixes.
    // "strasse" and "STRAS" find 4, so "ß" is matched as "ss". "strase" finds nothing, and neither
    // does "cafes", because a search word longer than every logo word cannot be its prefix.
    const struct {
        const char* words;
        std::set<int> found;
    } cases[] = {
        {"cafe", {1, 9}},     {"CAFÉ", {1, 9}},    {"café crème", {1}}, {"creme", {1}},       {"nan", {2}},
        {"ÑANDÚ", {2}},       {"nandu", {2}},      {"lodz", {3}},       {"ŁÓDŹ", {3}},        {"strasse", {4}},
        {"straße", {4}},      {"STRAS", {4}},      {"aeroskobing", {5}}, {"ærø", {5}},        {"naive facade", {6}},
        {"NAÏVE", {6}},       {"ελλαδα", {7}},     {"ΕΛΛΆΔΑ", {7}},     {"елка", {8}},        {"ЁЛ", {8}},
        {"sao paulo", {10}},  {"cafes", {}},       {"strase", {}},      {"nandus", {}},
    };
    for (const auto& c : cases) {
        std::set<std::string> expected;
        for (const int n : c.found)
            expected.insert(code(n));
        EXPECT_EQ(name_set(search(c.words).records), expected) << c.words;
    }
}

// A database made by an earlier server, with the index of its day, is brought up to date.
TEST_P(ServerTest, DatabasesOfTheFirstLayoutAreUpgraded)
{
    const std::string hex = hex_of(7);
    // Builds by hand the first layout of each engine, with one logo whose keywords carry accents.
    // For SQLite the version is marked with user_version 1, for PostgreSQL with a one-row version
    // table. The raw string is split so that hex_of(7) can be spliced into the INSERT.
    if (GetParam() == Engine::sqlite) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(db_path().c_str(), &db), SQLITE_OK);
        const std::string sql = R"sql(
            CREATE TABLE logos (id INTEGER PRIMARY KEY, category TEXT NOT NULL, uploader TEXT NOT NULL DEFAULT '',
                name TEXT NOT NULL UNIQUE, keywords TEXT NOT NULL DEFAULT '', hex TEXT NOT NULL,
                count INTEGER NOT NULL DEFAULT 0, created INTEGER NOT NULL) STRICT;
            CREATE VIRTUAL TABLE logo_words USING fts5 (name, keywords, content = 'logos', content_rowid = 'id');
            CREATE TRIGGER logos_words_insert AFTER INSERT ON logos BEGIN
                INSERT INTO logo_words (rowid, name, keywords) VALUES (new.id, new.name, new.keywords);
            END;
            INSERT INTO logos (category, name, keywords, hex, created) VALUES ('Love', 'L000007', 'Łódź café', ')sql"
                                + hex + "', 1); PRAGMA user_version = 1;";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    } else {
        // For PostgreSQL, db_path() holds the connection string that new_pg_database returned.
        PGconn* c = PQconnectdb(db_path().c_str());
        const std::string sql = R"sql(
            CREATE TABLE mosaicon_schema (version integer NOT NULL);
            INSERT INTO mosaicon_schema VALUES (1);
            CREATE TABLE logos (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, category text NOT NULL,
                uploader text NOT NULL DEFAULT '', name text COLLATE "C" NOT NULL UNIQUE,
                keywords text NOT NULL DEFAULT '', hex text NOT NULL, count bigint NOT NULL DEFAULT 0,
                created bigint NOT NULL,
                words tsvector GENERATED ALWAYS AS (to_tsvector('simple', name || ' ' || keywords)) STORED);
            CREATE INDEX logos_words ON logos USING gin (words);
            INSERT INTO logos (category, name, keywords, hex, created) VALUES ('Love', 'L000007', 'Łódź café', ')sql"
                                + hex + "', 1);";
        PGresult* r = PQexec(c, sql.c_str());
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
    }
    // The server must upgrade the layout on start. The accent-free search then has to find the old
    // logo, a new upload has to be searchable, and the listing has to hold both.
    start(false);
    EXPECT_EQ(names(search("lodz cafe")), std::vector<std::string>{"L000007"});
    upload(code(8), "Love", "crème brûlée");
    EXPECT_EQ(names(search("creme")), std::vector<std::string>{code(8)});
    EXPECT_EQ(page("Love", 0).records.size(), 2u);
}

// The second layout indexed a new logo's words by a trigger; the server now does
// that itself, so the trigger must go or each word would be indexed twice.
TEST_P(ServerTest, DatabasesOfTheSecondLayoutAreUpgraded)
{
    if (GetParam() != Engine::sqlite)
        GTEST_SKIP() << "a layout of the SQLite engine";
    // The first start creates the current layout with one logo, and stop closes the database so it
    // can be edited directly.
    start(false);
    upload(code(7), "Love", "lodz cafe");
    stop();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_path().c_str(), &db), SQLITE_OK);
    // Puts back the trigger of the second layout and marks the database as version 2, so the next
    // start must treat it as that layout.
    const char* sql = R"sql(
        CREATE TRIGGER logos_terms_insert AFTER INSERT ON logos BEGIN
            INSERT INTO logo_terms (rowid, terms) VALUES (new.id, lower(new.name || ' ' || new.keywords));
        END;
        PRAGMA user_version = 2;)sql";
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    // After the upgrade, a new upload and the logo stored earlier must each be found by their own
    // words.
    start(false);
    upload(code(8), "Love", "crème brûlée");
    EXPECT_EQ(names(search("creme")), std::vector<std::string>{code(8)});
    EXPECT_EQ(names(search("lodz")), std::vector<std::string>{code(7)});
    stop();
    ASSERT_EQ(sqlite3_open(db_path().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* triggers = nullptr;
    // Reads the schema after stopping, to check that the upgrade dropped the trigger rather than
    // leaving it beside the server's own indexing.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND name = 'logos_terms_insert'",
                                 -1, &triggers, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(triggers), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(triggers, 0), 0);
    sqlite3_finalize(triggers);
    sqlite3_close(db);
}

TEST_P(ServerTest, KeywordSearchMatchesEveryWordAsAPrefix)
{
    start(true);
    // For each text, the results over every page must equal the reference computed from the sample
    // data. "zzz" and "love zzz" must find nothing, since every word has to match.
    for (const std::string text : {"kiss", "KISS me", "lov", "heart", "party star", "big love", "nokia 33", "neg box",
                                   "Sun", "mosaicon", "zzz", "love zzz"}) {
        SCOPED_TRACE(text);
        const auto found = all_of([&](std::int64_t o) { return search(text, o); });
        EXPECT_EQ(name_set(found), expected_matches(text));
    }
    // Guards the case list: "party" must match more than one page of logos, so all_of really pages
    // through results.
    EXPECT_FALSE(expected_matches("party").empty());
    EXPECT_GT(expected_matches("party").size(), 25u) << "paging through results is covered";

    // With a category as well, only that category's logos.
    const auto love_kisses = all_of([&](std::int64_t o) { return search("kiss", o, "Love"); });
    // Category number 1 in the reference stands for the Love category in the request. The strict
    // less-than below proves the category filter removed something.
    EXPECT_EQ(name_set(love_kisses), expected_matches("kiss", 1));
    EXPECT_LT(love_kisses.size(), expected_matches("kiss").size());

    // Text without a word, or with query syntax, finds nothing and breaks nothing.
    for (const std::string text : {"", "   ", "*", "\"", "\" OR \"", "NEAR(", "name:love", "-", "'; DROP TABLE logos; --"}) {
        const auto r = get("/down.php?od_poz=0&cat=None&str=" + encode(text));
        EXPECT_EQ(r.status, 200) << text;
        // Texts holding "love" or "DROP" carry real words that may prefix sample logo words, so
        // for those only the status is checked.
        if (text.find("love") == std::string::npos && text.find("DROP") == std::string::npos) {
            EXPECT_EQ(r.body, "0*0*") << text;
        }
    }
    // With no str at all, the category None lists nothing.
    EXPECT_EQ(ok_body("/down.php?od_poz=0&cat=None"), "0*0*");
    EXPECT_FALSE(page("Party", 0).records.empty()) << "the table is still there";
}

// A search asked before is answered from memory; every change since must show in it.
TEST_P(ServerTest, RepeatedSearchesSeeEveryChange)
{
    start(true);
    const auto before = all_of([&](std::int64_t o) { return search("kiss", o); });
    ASSERT_GT(before.size(), 2u);
    // Changing only the case must give the same number of results, not a different or stale answer
    // held in memory.
    EXPECT_EQ(all_of([&](std::int64_t o) { return search("KISS", o); }).size(), before.size());

    const std::string last = before.back().name;
    // Two uses move the last result to the front of the repeated search, with its new count.
    use(last, 2);
    const Page used = search("kiss");
    EXPECT_EQ(used.records.at(0).name, last);
    EXPECT_EQ(used.records.at(0).count, 2);

    // "kissing" starts with "kiss", so the new logo joins every search for "kiss" in any case.
    upload(code(31), "Love", "kissing gate", hex_of(31));
    const auto after = all_of([&](std::int64_t o) { return search("Kiss", o); });
    EXPECT_EQ(after.size(), before.size() + 1);
    // Index 1, because index 0 is now the logo used twice. The new one has no uses and is the
    // newest of the rest.
    EXPECT_EQ(after.at(1).name, code(31)) << "unused, and the newest";
}

TEST_P(ServerTest, UploadsAreCheckedAndStoredWhole)
{
    start(true);
    const std::string hex = hex_of(42);
    const std::string k256(256, 'k'), f64(64, 'f');
    // The accepted rows show the limits: from may be up to 64 bytes and key up to 256, so one byte
    // more is refused. The category is matched in any case, but None is refused. Codes like
    // L000001 have seven characters. Data is 252 upper-case hex digits, the length of hex_of's
    // result. A code already taken gets 409, every other refusal 400.
    const struct {
        const char* why;
        std::string target;
        int status;
    } cases[] = {
        {"everything given", upload_target(code(1), "Nature", "sunset beach", hex, "Quentin"), 200},
        {"empty from and key", "/add.php?cat=Other&from=&name=L000002&key=&data=" + hex, 200},
        {"longest from and key", upload_target(code(3), "Love", k256, hex, f64), 200},
        {"category in any case", upload_target(code(4), "mobile", "", hex), 200},
        {"text with UTF-8 and ampersand", upload_target(code(5), "Party", "Łódź rock&roll", hex, "Zoë"), 200},
        {"code taken", upload_target(code(1), "Nature", "", hex), 409},
        {"cat missing", "/add.php?from=&name=L000010&key=&data=" + hex, 400},
        {"cat unknown", upload_target(code(11), "Fun"), 400},
        {"cat None", upload_target(code(12), "None"), 400},
        {"from missing", "/add.php?cat=Other&name=L000013&key=&data=" + hex, 400},
        {"from too long", upload_target(code(14), "Other", "", hex, f64 + "f"), 400},
        {"from with *", upload_target(code(15), "Other", "", hex, "a*b"), 400},
        {"from with ;", upload_target(code(16), "Other", "", hex, "a;b"), 400},
        {"from with line break", upload_target(code(17), "Other", "", hex, "a\r\nb"), 400},
        {"key missing", "/add.php?cat=Other&from=&name=L000018&data=" + hex, 400},
        {"key too long", upload_target(code(19), "Other", k256 + "k"), 400},
        {"key with *", upload_target(code(20), "Other", "x*"), 400},
        {"key with ;", upload_target(code(21), "Other", ";x"), 400},
        {"key not UTF-8", upload_target(code(22), "Other", "\xC3("), 400},
        {"name missing", "/add.php?cat=Other&from=&key=&data=" + hex, 400},
        {"name short", upload_target("L12345"), 400},
        {"name long", upload_target("L1234567"), 400},
        {"name lower case", upload_target("l123456"), 400},
        {"name a word", upload_target("Party"), 400},
        {"name given twice", upload_target(code(23)) + "&name=L000024", 400},
        {"data missing", "/add.php?cat=Other&from=&name=L000025&key=", 400},
        {"data short", upload_target(code(26), "Other", "", hex.substr(1)), 400},
        {"data long", upload_target(code(27), "Other", "", hex + "0"), 400},
        {"data lower case", upload_target(code(28), "Other", "", std::string(252, 'a')), 400},
        {"data not hex", upload_target(code(29), "Other", "", std::string(251, '0') + "G"), 400},
        {"data with a blank", upload_target(code(30), "Other", "", std::string(251, '0') + "%20"), 400},
    };
    for (const auto& c : cases) {
        const auto r = get(c.target);
        EXPECT_EQ(r.status, c.status) << c.why << ": " << r.body;
        if (c.status == 200) {
            EXPECT_EQ(r.body, "OK") << c.why;
        } else {
            // A refusal body must be one line ending in a newline: nonempty, with its only newline
            // as the last character.
            EXPECT_TRUE(!r.body.empty() && r.body.back() == '\n' && r.body.find('\n') == r.body.size() - 1)
                << c.why << ": a one-line reason, not " << r.body;
        }
    }

    // Exactly the accepted ones are stored, each under its code and only once.
    const auto codes = all_of([&](std::int64_t o) { return search("L0000", o); });
    EXPECT_EQ(name_set(codes), (std::set<std::string>{code(1), code(2), code(3), code(4), code(5)}));
    const Page nature = page("Nature", 0);
    ASSERT_FALSE(nature.records.empty());
    // Three earlier uploads to Nature would make this test depend on seeded data. The check is
    // that the accepted upload is first, as the newest with no uses.
    EXPECT_EQ(nature.records[0].name, code(1)) << "the newest comes first";
    EXPECT_EQ(nature.records[0].hex, hex) << "a refused duplicate left the first upload alone";
    EXPECT_EQ(nature.records[0].count, 0);
    // The upload sent with category "mobile" must be listed under Mobile.
    EXPECT_EQ(page("Mobile", 0).records.at(0).name, code(4));

    // An upload is found by the next search, by its keywords and its code.
    EXPECT_EQ(names(search("sunset")), std::vector<std::string>{code(1)});
    // Words match in any case and as prefixes: "SUN bea" finds "sunset beach".
    EXPECT_EQ(names(search("SUN bea")), std::vector<std::string>{code(1)});
    EXPECT_EQ(names(search("łódź roll")), std::vector<std::string>{code(5)});
    EXPECT_EQ(names(search(code(3))), std::vector<std::string>{code(3)});
    EXPECT_TRUE(search("Quentin").records.empty()) << "the uploader's name is not searched";
}

TEST_P(ServerTest, BadSearchRequestsGetAReasonOrAnEmptyPage)
{
    start(true);
    const std::string long_str(257, 'a');
    // od_poz must be plain decimal digits. An empty value, a sign, an exponent, a fraction or a
    // repeated value is refused. A huge run of digits is accepted and gives the empty page rather
    // than an error. cat is required, must be known and may not carry a NUL. str may be up to 256
    // bytes. A one-letter word or more than eight words is refused, while one long word is fine. A
    // blank-only str gives the empty page.
    const struct {
        std::string target;
        int status;
        const char* body;  // checked when given
    } cases[] = {
        {"/down.php?cat=Party", 400, nullptr},
        {"/down.php?od_poz=&cat=Party", 400, nullptr},
        {"/down.php?od_poz=abc&cat=Party", 400, nullptr},
        {"/down.php?od_poz=-25&cat=Party", 400, nullptr},
        {"/down.php?od_poz=%2B25&cat=Party", 400, nullptr},
        {"/down.php?od_poz=1e3&cat=Party", 400, nullptr},
        {"/down.php?od_poz=25.0&cat=Party", 400, nullptr},
        {"/down.php?od_poz=0&od_poz=25&cat=Party", 400, nullptr},
        {"/down.php?od_poz=0", 400, nullptr},
        {"/down.php?od_poz=0&cat=", 400, nullptr},
        {"/down.php?od_poz=0&cat=Fun", 400, nullptr},
        {"/down.php?od_poz=0&cat=Party%00", 400, nullptr},
        {"/down.php?od_poz=0&cat=None&str=" + long_str, 400, nullptr},
        {"/down.php?od_poz=0&cat=None&str=" + long_str.substr(1), 200, "0*0*"},
        {"/down.php?od_poz=1000&cat=Party", 200, "0*0*"},
        {"/down.php?od_poz=819150&cat=Party", 200, "0*0*"},
        {"/down.php?od_poz=99999999999999999999999999999999&cat=Party", 200, "0*0*"},
        {"/down.php?od_poz=1000&cat=None&str=love", 200, "0*0*"},
        {"/down.php?od_poz=0&cat=None&str=%20", 200, "0*0*"},
        {"/down.php?od_poz=0&cat=None&str=a", 400, nullptr},
        {"/down.php?od_poz=0&cat=Love&str=kiss%20a", 400, nullptr},
        {"/down.php?od_poz=0&cat=None&str=" + encode("aa bb cc dd ee ff gg hh ii"), 400, nullptr},
        {"/down.php?od_poz=0&cat=None&str=" + encode("aa bb cc dd ee ff gg hh"), 200, "0*0*"},
        {"/down.php?od_poz=0&cat=None&str=" + encode(std::string(128, 'a')), 200, "0*0*"},
        {"/nothing.php", 404, nullptr},
        {"/down.php/../add.php", 404, nullptr},
    };
    for (const auto& c : cases) {
        const auto r = get(c.target);
        EXPECT_EQ(r.status, c.status) << c.target << ": " << r.body;
        if (c.body) {
            EXPECT_EQ(r.body, c.body) << c.target;
        }
        if (c.status == 400) {
            EXPECT_TRUE(r.body.size() > 1 && r.body.find('\n') == r.body.size() - 1) << c.target << ": " << r.body;
        }
    }
    // The same query sent as a POST gets 404, so pages are served only to GET.
    EXPECT_EQ(client_->Post("/down.php?od_poz=0&cat=Party", "", "text/plain")->status, 404);
    EXPECT_EQ(page("Party", 0).records.size(), 25u) << "still serving";
}

TEST_P(ServerTest, ManyUploadsAtOnce)
{
    start(false);
    // Eight threads each upload 15 distinct codes, t*1000+i. Between uploads they send usage
    // notices for code(999999), which may or may not exist yet, so reads and writes interleave.
    constexpr int writers = 8;
    constexpr int each = 15;
    std::vector<std::thread> threads;
    std::atomic<int> stored{0}, taken{0}, other{0};
    for (int t = 0; t < writers; ++t)
        threads.emplace_back([&, t] {
            auto c = client();
            // Sorts each status into stored (200), taken (409) or other.
            const auto count = [&](int status) { (status == 200 ? stored : status == 409 ? taken : other)++; };
            for (int i = 0; i < each; ++i) {
                count(support::get(*c, upload_target(code(t * 1000 + i), "Party", "crowd", hex_of(t * 1000 + i))).status);
                support::get(*c, "/used.php?name=" + code(999999));
            }
            // All at the same code: exactly one may have it.
            count(support::get(*c, upload_target(code(999999), "Party", "crowd")).status);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(stored, writers * each + 1);
    EXPECT_EQ(taken, writers - 1);
    EXPECT_EQ(other, 0);
    const auto listed = all_of([&](std::int64_t o) { return page("Party", o); });
    EXPECT_EQ(name_set(listed).size(), static_cast<std::size_t>(writers * each + 1));
    // 121 logos make (121+24)/25 = 5 pages, the last holding 21.
    EXPECT_EQ(page("Party", 0).page_count, (writers * each + 1 + 24) / 25);
    EXPECT_EQ(name_set(all_of([&](std::int64_t o) { return search("crowd", o); })), name_set(listed));
}

// Writes that gathered while the writer was busy commit together; one that
// fails must neither take the others with it nor be reported as stored.
TEST(SqliteWrites, AFailedWriteInAGroupIsItsOwn)
{
    // Opens storage directly with no server, to drive its writes by hand.
    TempDir dir;
    const auto path = (dir / "logos.db").string();
    const auto storage = server::open_storage(path);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    // A second connection takes the write lock, so every insert from storage must wait until the
    // ROLLBACK below.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    struct Outcome {
        std::promise<void> heard;
        bool failed = false;
        bool stored = false;
        std::int64_t id = 0;
    };
    // Sized once and never grown, so the reference each callback captures to its element stays
    // valid until the callback runs.
    std::vector<Outcome> outcomes(6);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        server::LogoRow row{0, 1, "tester", "L00000" + std::to_string(i), "", hex_of(static_cast<int>(i)), 0, 1};
        if (i == 3)
            row.hex = "0F";  // refused by the table's check
        // Row 5 reuses row 1's name. It must come back as not stored but not as a failure, while
        // row 3's failure must not stop the other rows of its group.
        if (i == 5)
            row.name = "L000001";  // taken by the second
        // The callback reports whether the write threw, whether a row was stored, and the id
        // written. The promise lets the test wait for each outcome.
        storage->insert_then(row, [&outcome = outcomes[i]](std::exception_ptr failed, const server::LogoRow& written,
                                                            bool stored) {
            outcome.failed = failed != nullptr;
            outcome.stored = stored;
            outcome.id = written.id;
            outcome.heard.set_value();
        });
        if (i == 0)
            std::this_thread::sleep_for(100ms);  // the first waits alone for the lock; the rest gather behind it
    }
    // Releasing the lock lets the first insert commit, then the five gathered behind it.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(i);
        // Waits at most 10 s for each callback, so a lost callback fails the test instead of
        // hanging it.
        ASSERT_EQ(outcomes[i].heard.get_future().wait_for(10s), std::future_status::ready);
        EXPECT_EQ(outcomes[i].failed, i == 3);
        EXPECT_EQ(outcomes[i].stored, i != 3 && i != 5);
        // An id is reported exactly when the row was stored.
        EXPECT_EQ(outcomes[i].id != 0, outcomes[i].stored);
    }
    // The prefix matches all six names. Rows 0, 1, 2 and 4 were stored, so exactly four may be in
    // the word index.
    EXPECT_EQ(storage->match({"l00000"}).size(), 4u) << "the four stored, and only they, are in the word index";
}

TEST_P(ServerTest, RestartKeepsEverything)
{
    start(true);
    upload(code(7), "Love", "first date", hex_of(7));
    upload(code(8), "Love", "second date", hex_of(8));
    // Uses give code(8) two uses and a seeded logo one, so the snapshot below includes changed
    // counts.
    use(code(8), 2);
    use("LoveHeart");
    std::map<std::string, std::string> replies;
    // Records every category at offsets 0 and 25, plus one search, as raw reply text to compare
    // byte for byte after the restart.
    const auto snapshot = [&] {
        std::map<std::string, std::string> out;
        for (const auto category : server::CATEGORIES)
            for (int offset : {0, 25})
                out[std::string(category) + std::to_string(offset)] =
                    ok_body("/down.php?od_poz=" + std::to_string(offset) + "&cat=" + std::string(category));
        out["search"] = ok_body("/down.php?od_poz=0&cat=None&str=date");
        return out;
    };
    replies = snapshot();
    stop();
    if (GetParam() == Engine::sqlite) {
        // After a clean stop the SQLite write-ahead log file must not remain beside the database.
        EXPECT_FALSE(std::filesystem::exists(db_path() + "-wal")) << "the log is folded back when the server stops";
    }

    start(true);  // a database with logos is not seeded again
    EXPECT_EQ(snapshot(), replies);
    // code(8) comes before code(7) because of its two uses.
    EXPECT_EQ(names(search("date")), (std::vector<std::string>{code(8), code(7)}));
    // A code stored before the restart must still be refused.
    EXPECT_EQ(get(upload_target(code(7), "Love")).status, 409) << "codes stay taken";
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerTest, ::testing::Values(Engine::sqlite, Engine::postgresql), engine_name);
INSTANTIATE_TEST_SUITE_P(Engines, ServerCounts, ::testing::Values(Engine::sqlite, Engine::postgresql), engine_name);

// The HTTP layer is the same whatever the storage, so these run on SQLite only.
class HttpLayerTest : public ServerTest {};
// HttpLayerTest reuses ServerTest's fixture but is instantiated for SQLite only, so these tests
// never need a PostgreSQL cluster.
INSTANTIATE_TEST_SUITE_P(SQLite, HttpLayerTest, ::testing::Values(Engine::sqlite), engine_name);

// Clients that do not behave: they must not shut out the ones that do.

std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // The search resumes one character past each hit, so overlapping occurrences count: "aa"
    // occurs twice in "aaa".
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_P(HttpLayerTest, SlowClientsHoldUpNobodyAndAreCutOff)
{
    server::HttpLimits limits;
    // Each request has 2 s to arrive whole. The request below is about 53 bytes, and at one byte a
    // second none of the 64 slow clients can finish before then.
    limits.request_time = 2s;
    start(true, limits);
    const std::string request = "GET /down.php?od_poz=0&cat=Love HTTP/1.1\r\nHost: x\r\n\r\n";
    std::vector<Socket> slow;
    for (int i = 0; i < 64; ++i)
        slow.emplace_back(port());

    // Each sends one byte of its header a second.
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        // Sleeping in 50 ms steps instead of one full second lets the thread stop soon after done
        // is set.
        for (std::size_t i = 0; i < request.size() && !done; ++i) {
            for (const auto& s : slow)
                s.send(request.substr(i, 1));
            for (int k = 0; k < 20 && !done; ++k)
                std::this_thread::sleep_for(50ms);
        }
    });

    const std::string expected = ok_body("/down.php?od_poz=0&cat=Love");
    std::chrono::steady_clock::duration worst{};
    int answered = 0;
    // For 3 s a well-behaved client asks every 20 ms. More than 50 answers must come back, none
    // slower than 100 ms scaled by slowdown().
    for (const auto until = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < until;) {
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_EQ(ok_body("/down.php?od_poz=0&cat=Love"), expected);
        worst = std::max(worst, std::chrono::steady_clock::now() - sent);
        ++answered;
        std::this_thread::sleep_for(20ms);
    }
    done = true;
    trickle.join();
    EXPECT_GT(answered, 50);
    EXPECT_LT(worst, 100ms * slowdown()) << "the slowest of " << answered << " requests";

    // Past their deadline the slow ones were closed, and the log names each of them.
    for (const auto& s : slow)
        EXPECT_TRUE(s.closed_by_server());
    EXPECT_EQ(occurrences(log(), "127.0.0.1 cut off: too slow"), slow.size()) << log();
}

// A burst of new connections waits in the listen queue rather than for SYN retries.
TEST_P(HttpLayerTest, BurstOfAThousandConnectionsIsServedQuickly)
{
    constexpr int clients = 1000;
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // Both ends of every connection are open in this process: 1000 clients need 2000 descriptors,
    // plus 200 to spare. The limit is raised only as far as the hard limit allows; otherwise the
    // test skips.
    const rlim_t needed = 2 * clients + 200;  // both ends live in this process
    if (files.rlim_cur < needed) {
        files.rlim_cur = std::min(files.rlim_max, needed);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < needed)
        GTEST_SKIP() << "needs " << needed << " open files";
    start(true);

    const std::string request = "GET /down.php?od_poz=0&cat=Party HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const auto began = std::chrono::steady_clock::now();
    std::vector<Socket> sockets;
    for (int i = 0; i < clients; ++i)
        sockets.emplace_back(port(), false);
    std::vector<std::string> replies(clients);
    // Each socket waits to become writable, sends its request once, and then reads until recv
    // returns 0 or an error. Connection: close makes the server end the stream after one reply.
    std::vector<int> stage(clients, 0);  // 0 connecting, 1 reading, 2 done
    int done = 0;
    const auto until = began + 5s * slowdown();
    // The poll set is rebuilt on each pass from the sockets not yet done. which maps each poll
    // entry back to its socket. A pass with no events within 100 ms just loops until the deadline.
    while (done < clients && std::chrono::steady_clock::now() < until) {
        std::vector<pollfd> polls;
        std::vector<int> which;
        for (int i = 0; i < clients; ++i) {
            if (stage[i] == 2)
                continue;
            polls.push_back({sockets[i].fd(), static_cast<short>(stage[i] == 0 ? POLLOUT : POLLIN), 0});
            which.push_back(i);
        }
        if (::poll(polls.data(), polls.size(), 100) <= 0)
            continue;
        for (std::size_t k = 0; k < polls.size(); ++k) {
            const int i = which[k];
            if (!polls[k].revents)
                continue;
            if (stage[i] == 0) {
                EXPECT_TRUE(sockets[i].send(request));
                stage[i] = 1;
                continue;
            }
            char buf[8192];
            const ssize_t n = ::recv(sockets[i].fd(), buf, sizeof buf, 0);
            if (n > 0) {
                replies[i].append(buf, static_cast<std::size_t>(n));
            } else {
                stage[i] = 2;
                ++done;
            }
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(done, clients) << "answered within " << took.count() << " s";
    const std::string page = ok_body("/down.php?od_poz=0&cat=Party");
    // A reply counts as whole only with a 200 status line and a body that ends the message and
    // equals the page fetched directly.
    const int whole = static_cast<int>(std::count_if(replies.begin(), replies.end(), [&](const std::string& r) {
        return r.starts_with("HTTP/1.1 200 OK\r\n") && r.ends_with("\r\n\r\n" + page);
    }));
    EXPECT_EQ(whole, clients);
}

TEST_P(HttpLayerTest, RangeHeadersGetTheWholeReplyOnce)
{
    start(true);
    const std::string target = "/down.php?od_poz=0&cat=Love";
    const std::string whole = ok_body(target);
    // Single ranges, a suffix range, a start past the end, a start with 2000 leading zeros, an
    // unknown unit and a list of ranges. Lists are stretched to over 300 parts.
    for (const std::string& range : std::vector<std::string>{"bytes=0-0", "bytes=-10", "bytes=10-", "bytes=999999-", "bytes=0-1,2-3,4-5",
                                    "bytes=0-" + std::string(2000, '0') + "1", "lines=1-2"}) {
        std::string many = range;
        for (int i = 0; i < 300 && range.find(',') != std::string::npos; ++i)
            many += ",0-" + std::to_string(i);
        const auto res = client_->Get(target, {{"Range", many}});
        ASSERT_TRUE(res) << range;
        // The server may ignore the range and send the whole page with 200, or refuse it with 416.
        // It must never send a partial reply, so no Content-Range appears.
        EXPECT_TRUE(res->status == 200 || res->status == 416) << range << ": " << res->status;
        if (res->status == 200) {
            EXPECT_EQ(res->body, whole) << range;
        }
        EXPECT_FALSE(res->has_header("Content-Range")) << range;
    }
}

TEST_P(HttpLayerTest, ConnectionsAndRequestsPerClientAreLimited)
{
    server::HttpLimits limits;
    // Three connections and five requests a second per address. limit_loopback applies the limits
    // to loopback too, and client_ is reset so the fixture's own connection does not count.
    limits.client_connections = 3;
    limits.client_rate = 5;  // bursts of 10
    limits.limit_loopback = true;
    start(true, limits);
    client_.reset();

    {
        // Each held connection is answered, and so counted, before the next opens: the
        // network threads could otherwise take them from the queue in either order.
        std::vector<Socket> held;
        for (int i = 0; i < 3; ++i) {
            held.emplace_back(port());
            ASSERT_TRUE(held.back().send("GET /down.php?od_poz=0&cat=Love HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
            EXPECT_TRUE(held.back().read_some().starts_with("HTTP/1.1 200 ")) << "connection " << i;
        }
        // A fourth connection from the same address is answered 503 with a one-line reason and
        // closed, and the log names the address.
        const Socket over(port());
        const std::string refusal = over.read_all();
        EXPECT_TRUE(refusal.starts_with("HTTP/1.1 503 ")) << refusal;
        EXPECT_TRUE(refusal.ends_with("too many connections from this address\n")) << refusal;
        EXPECT_NE(log().find("127.0.0.1 cut off: too many connections"), std::string::npos) << log();
    }
    // Once those are closed a new connection is served again. The three requests' tokens
    // come back first (a burst of 10 at 5 a second), so the burst below starts full.
    std::this_thread::sleep_for(2s);
    httplib::Client c("127.0.0.1", port());
    c.set_keep_alive(true);
    std::optional<httplib::Result> first;
    // The three closed connections may not yet be counted down, so 503s are retried up to 50
    // times, 20 ms apart.
    for (int attempt = 0; attempt < 50; ++attempt) {
        first.emplace(c.Get("/down.php?od_poz=0&cat=Love"));
        if (*first && (*first)->status != 503)
            break;
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(*first);
    EXPECT_EQ((*first)->status, 200);

    // A burst of twice the rate goes through; past it come 429s, until tokens come back.
    std::map<int, int> statuses;
    std::string retry_after;
    // Thirty quick requests on one connection. About 10 pass from the full burst, give or take
    // refill during the run and the one spent above, hence the 8 to 15 range. The rest get 429
    // with Retry-After 1.
    for (int i = 0; i < 30; ++i) {
        const auto res = c.Get("/down.php?od_poz=0&cat=Love");
        ASSERT_TRUE(res);
        ++statuses[res->status];
        if (res->status == 429)
            retry_after = res->get_header_value("Retry-After");
    }
    EXPECT_GE(statuses[200], 8);
    EXPECT_LE(statuses[200], 15);
    EXPECT_EQ(statuses[200] + statuses[429], 30);
    EXPECT_EQ(retry_after, "1");
    // Half a second at five a second returns two or three tokens, enough for one more request.
    std::this_thread::sleep_for(500ms);
    const auto again = c.Get("/down.php?od_poz=0&cat=Love");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
}

// What the server sends back on a connection of its own to everything in bytes.
std::string exchange(int port, const std::string& bytes)
{
    // Reads until the server closes or 2 s pass, so every reply the bytes provoke is returned
    // together.
    const Socket s(port);
    EXPECT_TRUE(s.send(bytes));
    return s.read_all(2s);
}

std::vector<int> statuses_in(const std::string& replies)
{
    std::vector<int> out;
    // Reads the three digits after each "HTTP/1.1 " marker; 9 is that marker's length.
    for (auto at = replies.find("HTTP/1.1 "); at != std::string::npos; at = replies.find("HTTP/1.1 ", at + 1))
        out.push_back(std::stoi(replies.substr(at + 9, 3)));
    return out;
}

// A body whose end two readers could see differently must not let what
// follows it pass as a request of its own.
TEST_P(HttpLayerTest, BodiesOfUncertainLengthAreRefused)
{
    start(true);
    const std::string head = "POST /down.php?od_poz=0&cat=Love HTTP/1.1\r\nHost: x\r\n";
    // Under chunked framing these 5 bytes are an empty chunked body. Under Content-Length: 5 they
    // are the whole body. In either case what follows is a second request.
    const std::string body = "0\r\n\r\n";
    const std::string hidden = "GET /used.php?name=Smuggled HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const struct {
        const char* fields;
        std::vector<int> statuses;
    } cases[] = {
        {"Transfer-Encoding: chunked\r\n", {404, 200}},
        {"Transfer-Encoding: Chunked\r\n", {404, 200}},
        {"Content-Length: 5\r\n", {404, 200}},
        {"Transfer-Encoding: xchunked\r\n", {400}},
        {"Transfer-Encoding: chunked, identity\r\n", {400}},
        {"Transfer-Encoding: identity, chunked\r\n", {400}},
        {"Transfer-Encoding: identity\r\n", {400}},
        {"Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", {400}},
        {"Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n", {400}},
        {"Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", {400}},
        {"Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", {400}},
        {"Content-Length: 5\r\nContent-Length: 6\r\n", {400}},
        {"Content-Length: 5, 6\r\n", {400}},
        {"Transfer-Encoding : chunked\r\n", {400}},
        {"Transfer-Encoding:\x0b" "chunked\r\n", {400}},
        {"Transfer-Encoding: chunked\r\n x\r\n", {400}},
    };
    for (const auto& c : cases) {
        const std::string replies = exchange(port(), head + c.fields + "\r\n" + body + hidden);
        EXPECT_EQ(statuses_in(replies), c.statuses) << c.fields << replies;
    }
    const std::string lines = log();
    // The hidden request reaches the log only in the three rows answered with two statuses.
    EXPECT_EQ(occurrences(lines, "Smuggled"), 3u) << "only behind a body of certain length\n" << lines;
}

TEST_P(HttpLayerTest, TheWholeHeaderIsHeldToEightKiB)
{
    start(true);
    // Pads the target to target_size bytes and adds roughly 100-byte fields until fields_size is
    // reached, overshooting by at most one field. target_size must be at least the base target's
    // length, or the padding count wraps.
    const auto request = [](std::size_t target_size, std::size_t fields_size) {
        const std::string target = "/down.php?od_poz=0&cat=Love&pad=";
        std::string fields;
        for (int i = 0; fields.size() < fields_size; ++i)
            fields += "X-Pad-" + std::to_string(i) + ": " + std::string(90, 'p') + "\r\n";
        return "GET " + target + std::string(target_size - target.size(), 'a') + " HTTP/1.1\r\nHost: x\r\n" + fields
               + "Connection: close\r\n\r\n";
    };
    // 100 plus 7800 and 4000 plus 3800 both stay under 8 KiB in total. 4500 plus 4500 does not,
    // though each part alone would, so the limit applies to the whole header.
    EXPECT_EQ(statuses_in(exchange(port(), request(100, 7800))), std::vector<int>{200});
    EXPECT_EQ(statuses_in(exchange(port(), request(4000, 3800))), std::vector<int>{200});
    EXPECT_EQ(statuses_in(exchange(port(), request(4500, 4500))), std::vector<int>{431}) << "many fields add up";
    EXPECT_EQ(statuses_in(exchange(port(), request(100, 8300))), std::vector<int>{431});
    EXPECT_EQ(statuses_in(exchange(port(), request(8300, 10))), std::vector<int>{431});
}

TEST_P(HttpLayerTest, AbsoluteFormTargetsNameTheSamePage)
{
    start(true);
    const std::string page = ok_body("/down.php?od_poz=0&cat=Love");
    // The scheme is matched in any case, and the host named in the target need not match the Host
    // header. Either way the page must be the one the plain path gives.
    for (const std::string& host : std::vector<std::string>{"http://127.0.0.1:" + std::to_string(port()), "HTTP://logos.example"}) {
        const std::string reply = exchange(
            port(), "GET " + host + "/down.php?od_poz=0&cat=Love HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 ") && reply.ends_with("\r\n\r\n" + page)) << reply;
    }
    // Twelve characters are "HTTP/1.1 " and the status code. An absolute target with no path must
    // get the same status as "/".
    EXPECT_EQ(exchange(port(), "GET http://x HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").substr(0, 12),
              exchange(port(), "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").substr(0, 12));
}

// Text a database would refuse is turned away with a reason before it gets there, alike on each engine.
TEST_P(ServerTest, ParametersThatAreNotUtf8AreRefusedWithAReason)
{
    start(true);
    // Each target carries malformed UTF-8 in a different parameter of the three endpoints. Each
    // must get 400 with a one-line reason before the database sees it.
    for (const std::string& target : std::vector<std::string>{
             "/down.php?od_poz=0&cat=None&str=%FF%FE", "/down.php?od_poz=0&cat=None&str=ab%C3",
          "/down.php?od_poz=0&cat=None&str=%ED%A0%80", "/down.php?od_poz=0&cat=None&str=%C0%AF",
          "/down.php?od_poz=0&cat=Love&str=kiss%20%F5%80%80%80", "/used.php?name=%FF",
          "/add.php?cat=Other&from=%E9&name=L000001&key=&data=" + hex_of(1)}) {
        const auto r = get(target);
        EXPECT_EQ(r.status, 400) << target << ": " << r.body;
        EXPECT_TRUE(r.body.ends_with(" is not valid UTF-8\n") && r.body.find('\n') == r.body.size() - 1)
            << target << ": " << r.body;
    }
    // Valid multibyte text in the same parameters is still accepted.
    EXPECT_EQ(get("/down.php?od_poz=0&cat=None&str=" + encode("café")).status, 200);
    EXPECT_EQ(get("/used.php?name=" + encode("Zoë")).body, "OK");
    EXPECT_TRUE(page("Other", 0).records.size() > 0) << "still serving";
}


// Behind a balancer each client is known by the address it names; from anyone else that header is ignored.
TEST_P(HttpLayerTest, ATrustedProxyNamesTheClient)
{
    server::HttpLimits limits;
    limits.client_rate = 5;  // bursts of 10
    limits.client_connections = 2;
    limits.limit_loopback = true;
    limits.trusted_proxies = {"127.0.0.2"};
    start(true, limits);
    client_.reset();
    // Opens a connection from the given local address, with an X-Forwarded-For header if one is
    // given. Returns the single status, or -1 if the reply held none or several.
    const auto status_from = [&](const char* peer, const std::string& forwarded) {
        const Socket s(port(), true, peer);
        const std::string header = forwarded.empty() ? "" : "X-Forwarded-For: " + forwarded + "\r\n";
        EXPECT_TRUE(s.send("GET /down.php?od_poz=0&cat=Love HTTP/1.1\r\nHost: x\r\n" + header
                           + "Connection: close\r\n\r\n"));
        const auto statuses = statuses_in(s.read_all());
        return statuses.size() == 1 ? statuses[0] : -1;
    };

    // The balancer holds more connections than one client may.
    std::vector<Socket> held;
    // Three connections from the trusted peer, more than client_connections allows. The requests
    // below still pass through it, so its own connections are not held to that limit.
    for (int i = 0; i < 3; ++i)
        held.emplace_back(port(), true, "127.0.0.2");

    // Each forwarded client has its own allowance, whatever it put in the header itself.
    std::map<int, int> first;
    // Twelve requests forwarded for one client: ten pass from its burst and two get 429.
    for (int i = 0; i < 12; ++i)
        ++first[status_from("127.0.0.2", "203.0.113.7")];
    EXPECT_EQ(first[200], 10);
    EXPECT_EQ(first[429], 2);
    // The rightmost address not belonging to a trusted proxy is taken as the client. With the
    // exhausted client first, the other one is charged and passes. With the exhausted one last, it
    // is charged again and refused. When the last entry is the trusted peer itself, it is skipped
    // and the address before it is charged.
    EXPECT_EQ(status_from("127.0.0.2", "203.0.113.7, 198.51.100.9"), 200);
    EXPECT_EQ(status_from("127.0.0.2", "198.51.100.9, 203.0.113.7"), 429);
    EXPECT_EQ(status_from("127.0.0.2", "203.0.113.7, 127.0.0.2"), 429) << "a chain of trusted proxies";

    // From a peer that is not trusted, the header names nobody.
    EXPECT_EQ(status_from("127.0.0.1", "192.0.2.1"), 200);
    const std::string lines = log();
    // Each log line begins with a time before the address, so no line may start with the address
    // itself. The 429 count of four is the two from the burst plus the two later refusals.
    EXPECT_EQ(occurrences(lines, "\n203.0.113.7 \"GET /down.php"), 0u) << "lines start with the time";
    EXPECT_EQ(occurrences(lines, " 203.0.113.7 \"GET /down.php?od_poz=0&cat=Love\" 200 "), 10u) << lines;
    EXPECT_EQ(occurrences(lines, " 203.0.113.7 \"GET /down.php?od_poz=0&cat=Love\" 429 "), 4u) << lines;
    EXPECT_EQ(occurrences(lines, " 198.51.100.9 \"GET "), 1u) << lines;
    EXPECT_EQ(occurrences(lines, " 127.0.0.1 \"GET "), 1u) << lines;
    EXPECT_EQ(occurrences(lines, "192.0.2.1"), 0u) << lines;
}

// A balancer asks every second: only a change of answer is news.
TEST_P(HttpLayerTest, HealthChecksAreLoggedWhenTheirAnswerChanges)
{
    server::HttpLimits limits;
    limits.trusted_proxies = {"127.0.0.2"};
    start(false, limits);
    client_.reset();
    // Sends one request from the trusted peer over a connection of its own and waits for the
    // server to close it.
    const auto ask = [&](const std::string& target, const std::string& extra = "") {
        const Socket s(port(), true, "127.0.0.2");
        EXPECT_TRUE(s.send("GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra + "Connection: close\r\n\r\n"));
        s.read_all();
    };
    // Five identical checks with the same answer must produce one log line.
    const std::string check = "/down.php?od_poz=0&cat=Other";
    for (int i = 0; i < 5; ++i)
        ask(check);
    // An upload answers 200 once, then 409 for good.
    const std::string upload = "/add.php?cat=Other&from=&name=L000001&key=&data=" + hex_of(1);
    // The five uploads answer 200 once and then 409 four times, so the answer changes once and two
    // lines are logged.
    for (int i = 0; i < 5; ++i)
        ask(upload);
    // Requests it forwards are logged one by one.
    for (int i = 0; i < 3; ++i)
        ask(check, "X-Forwarded-For: 203.0.113.7\r\n");
    const std::string lines = log();
    EXPECT_EQ(occurrences(lines, " 127.0.0.2 \"GET " + check + "\" 200 "), 1u) << lines;
    EXPECT_EQ(occurrences(lines, " 127.0.0.2 \"GET /add.php"), 2u) << lines;
    EXPECT_EQ(occurrences(lines, " 203.0.113.7 \"GET " + check + "\" 200 "), 3u) << lines;
}


// Pages come from memory on the thread that read the request, so requests
// held up by the database take no page's turn.
TEST_P(HttpLayerTest, PagesAreAnsweredWhileEveryWorkerWaits)
{
    start(true);
    const std::string expected = ok_body("/down.php?od_poz=0&cat=Love");
    // Another program holds the write lock: uploads wait for it, more of them than there are workers.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(db_path().c_str(), &holder), SQLITE_OK);
    // An outside connection holds the write lock, so every upload below blocks inside the server.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::vector<std::thread> uploads;
    std::atomic<int> stored{0};
    for (int i = 0; i < 16; ++i)
        uploads.emplace_back([&, i] {
            const auto c = client();
            if (support::get(*c, upload_target(code(i + 1))).status == 200)
                ++stored;
        });
    // Gives the 16 uploads time to reach the server and block before pages are timed.
    std::this_thread::sleep_for(300ms);
    std::chrono::steady_clock::duration worst{};
    for (int i = 0; i < 20; ++i) {
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_EQ(ok_body("/down.php?od_poz=0&cat=Love"), expected);
        worst = std::max(worst, std::chrono::steady_clock::now() - sent);
    }
    // Checked before the lock is released, to show that the uploads were still blocked while the
    // pages were answered.
    EXPECT_EQ(stored, 0) << "the uploads were still waiting";
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    for (auto& t : uploads)
        t.join();
    EXPECT_LT(worst, 100ms * slowdown());
    // Once the lock is gone, every blocked upload must finish as stored.
    EXPECT_EQ(stored, 16);
}

}  // namespace
