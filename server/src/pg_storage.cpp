#include "pg_storage.h"

#include "folding.h"

#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace server {

namespace {

// Channel of the change notices; the payload is the id of the changed row.
constexpr const char* CHANNEL = "logos_changed";
// Held by whoever creates the schema or seeds the table, so servers starting
// together do it once.
constexpr const char* SETUP_LOCK = "8350013";

constexpr const char* SCHEMA_1 = R"sql(
CREATE TABLE logos (
    id       bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    category text   NOT NULL CHECK (category IN ('Party', 'Love', 'Mobile', 'Nature', 'Erotica', 'Sport', 'Other')),
    uploader text   NOT NULL DEFAULT '',
    name     text   COLLATE "C" NOT NULL UNIQUE,
    keywords text   NOT NULL DEFAULT '',
    hex      text   NOT NULL CHECK (length(hex) = 252),
    count    bigint NOT NULL DEFAULT 0,
    created  bigint NOT NULL,
    -- Lower-case words of the name and keywords, for prefix search.
    words    tsvector GENERATED ALWAYS AS (to_tsvector('simple', name || ' ' || keywords)) STORED
);
-- Serves a category's pages in their order: most used, newest, then name.
CREATE INDEX logos_page ON logos (category, count DESC, created DESC, name);
CREATE INDEX logos_words ON logos USING gin (words);
CREATE FUNCTION logos_announce() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_notify('logos_changed', NEW.id::text);
    RETURN NULL;
END
$$;
CREATE TRIGGER logos_announce AFTER INSERT OR UPDATE ON logos
    FOR EACH ROW EXECUTE FUNCTION logos_announce();
)sql";

// The words of the name and keywords in the server's folded form (lower case,
// no accents), as the SQLite engine indexes them too; the server fills in the
// rows that are already there.
constexpr const char* SCHEMA_2 = R"sql(
ALTER TABLE logos ADD COLUMN terms text NOT NULL DEFAULT '';
ALTER TABLE logos DROP COLUMN words;
ALTER TABLE logos ADD COLUMN words tsvector GENERATED ALWAYS AS (to_tsvector('simple', terms)) STORED;
CREATE INDEX logos_words ON logos USING gin (words);
)sql";

// Each step takes the schema from the version before it to its own.
constexpr std::array<const char*, 2> SCHEMA_STEPS{SCHEMA_1, SCHEMA_2};

// The first schema version whose rows carry their folded terms.
constexpr std::size_t TERMS_VERSION = 2;

constexpr const char* ROW_COLUMNS = "id, category, uploader, name, keywords, hex, count, created";

struct Prepared {
    const char* name;
    std::string sql;
};

const std::vector<Prepared>& prepared_statements()
{
    static const std::vector<Prepared> statements{
        {"insert",
         "INSERT INTO logos (category, uploader, name, keywords, hex, count, created, terms) "
         "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (name) DO NOTHING RETURNING id"},
        // A usage notice commits without waiting for the disk: the announcing
        // trigger makes commits take turns, and a flush each would hold every
        // notice to the disk's pace. A crash of the database can lose the
        // notices of its last fraction of a second; never an upload.
        {"bump",
         "UPDATE logos SET count = count + 1 FROM (SELECT set_config('synchronous_commit', 'off', true)) AS quick "
         "WHERE name = $1 RETURNING count"},
        {"match", "SELECT id FROM logos WHERE words @@ to_tsquery('simple', $1)"},
        {"rows", std::string("SELECT ") + ROW_COLUMNS + " FROM logos WHERE id = ANY ($1::bigint[])"},
        {"any", "SELECT EXISTS (SELECT 1 FROM logos)"},
        {"size", "SELECT count(*) FROM logos"},
        {"lock", "SELECT pg_advisory_xact_lock($1::bigint)"},
    };
    return statements;
}

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

void ignore_notice(void*, const char*) {}

std::string first_line(const char* message)
{
    std::string text = message ? message : "";
    if (const auto end = text.find('\n'); end != std::string::npos)
        text.resize(end);
    return text;
}

}  // namespace

class PgConnection {
public:
    PgConnection(const std::string& uri, std::uint64_t epoch) : epoch_(epoch)
    {
        // Defaults first, so that the URI's own settings win.
        const char* keys[] = {"connect_timeout", "keepalives_idle", "keepalives_interval", "keepalives_count",
                              "application_name", "dbname", nullptr};
        const char* values[] = {"5", "10", "5", "3", "mosaicon-server", uri.c_str(), nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        if (!conn_)
            throw Unavailable("cannot connect to the database: out of memory");
        if (PQstatus(conn_) != CONNECTION_OK) {
            const std::string why = first_line(PQerrorMessage(conn_));
            PQfinish(conn_);
            throw Unavailable("cannot connect to the database: " + why);
        }
        // "no lexemes" notices of searches for words without letters would go to stderr.
        PQsetNoticeProcessor(conn_, ignore_notice, nullptr);
    }
    ~PgConnection() { PQfinish(conn_); }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    void prepare()
    {
        for (const auto& s : prepared_statements())
            check(ResultPtr(PQprepare(conn_, s.name, s.sql.c_str(), 0, nullptr), PQclear));
    }

    // Runs a prepared statement with text parameters.
    ResultPtr run(const char* statement, const std::vector<std::string>& params = {})
    {
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const auto& p : params)
            values.push_back(p.c_str());
        return check(ResultPtr(PQexecPrepared(conn_, statement, static_cast<int>(values.size()), values.data(),
                                              nullptr, nullptr, 0),
                               PQclear));
    }

    // For fixed text only: schema steps and transaction control.
    ResultPtr query(const char* sql) { return check(ResultPtr(PQexec(conn_, sql), PQclear)); }
    // Fixed text with text parameters, for statements run once.
    ResultPtr query(const char* sql, const std::vector<std::string>& params)
    {
        std::vector<const char*> values;
        for (const auto& p : params)
            values.push_back(p.c_str());
        return check(ResultPtr(
            PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
            PQclear));
    }
    void exec(const char* sql) { query(sql); }

    // A transaction that rolls back unless committed.
    class Transaction {
    public:
        explicit Transaction(PgConnection& c) : c_(c) { c_.exec("BEGIN"); }
        ~Transaction()
        {
            if (!done_ && PQstatus(c_.conn_) == CONNECTION_OK)
                PQclear(PQexec(c_.conn_, "ROLLBACK"));
        }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit()
        {
            c_.exec("COMMIT");
            done_ = true;
        }

    private:
        PgConnection& c_;
        bool done_ = false;
    };

    // Fit to be used again: connected, outside any transaction, and made since the last loss.
    bool reusable(std::uint64_t epoch) const
    {
        return epoch == epoch_ && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE;
    }

    PGconn* handle() const { return conn_; }

    // Row i of a result of ROW_COLUMNS, into a row whose strings are reused.
    static void read_row(const PGresult* r, int i, LogoRow& row)
    {
        row.id = std::stoll(PQgetvalue(r, i, 0));
        row.category = stored_category(PQgetvalue(r, i, 1));
        row.uploader.assign(PQgetvalue(r, i, 2), static_cast<std::size_t>(PQgetlength(r, i, 2)));
        row.name.assign(PQgetvalue(r, i, 3), static_cast<std::size_t>(PQgetlength(r, i, 3)));
        row.keywords.assign(PQgetvalue(r, i, 4), static_cast<std::size_t>(PQgetlength(r, i, 4)));
        row.hex.assign(PQgetvalue(r, i, 5), static_cast<std::size_t>(PQgetlength(r, i, 5)));
        row.count = std::stoll(PQgetvalue(r, i, 6));
        row.created = std::stoll(PQgetvalue(r, i, 7));
    }

    // The rows of a result of ROW_COLUMNS.
    static std::vector<LogoRow> rows(const PGresult* r)
    {
        std::vector<LogoRow> rows(static_cast<std::size_t>(PQntuples(r)));
        for (std::size_t i = 0; i < rows.size(); ++i)
            read_row(r, static_cast<int>(i), rows[i]);
        return rows;
    }

private:
    ResultPtr check(ResultPtr r)
    {
        const auto status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return r;
        const std::string why = first_line(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn_));
        const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
        // Lost connections, a shutting-down server and exhausted resources pass;
        // anything else is a fault.
        const bool passing = PQstatus(conn_) != CONNECTION_OK || !state || std::strncmp(state, "08", 2) == 0
                             || std::strncmp(state, "57", 2) == 0 || std::strncmp(state, "53", 2) == 0;
        if (passing)
            throw Unavailable("database: " + why);
        throw DatabaseError(why);
    }

    PGconn* conn_ = nullptr;
    std::uint64_t epoch_;
};

class PgStorage::Lease {
public:
    Lease(PgStorage& owner, std::unique_ptr<PgConnection> c) : owner_(owner), connection_(std::move(c)) {}
    ~Lease()
    {
        if (!connection_->reusable(owner_.epoch_))
            return;
        std::lock_guard lock(owner_.pool_mutex_);
        owner_.idle_.push_back(std::move(connection_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PgConnection* operator->() const { return connection_.get(); }
    PgConnection& operator*() const { return *connection_; }

private:
    PgStorage& owner_;
    std::unique_ptr<PgConnection> connection_;
};

PgStorage::PgStorage(std::string uri) : uri_(std::move(uri))
{
    if (pipe(stop_pipe_) != 0)
        throw DatabaseError("cannot make a pipe");
    try {
        // The schema is fixed text; the statements are prepared once it exists.
        PgConnection c(uri_, epoch_);
        PgConnection::Transaction t(c);
        c.exec("SET LOCAL client_min_messages = warning");
        c.exec((std::string("SELECT pg_advisory_xact_lock(") + SETUP_LOCK + ")").c_str());
        c.exec("CREATE TABLE IF NOT EXISTS mosaicon_schema (version integer NOT NULL)");
        const auto r = c.query("SELECT version FROM mosaicon_schema");
        int version = 0;
        if (PQntuples(r.get()) == 0)
            c.exec("INSERT INTO mosaicon_schema (version) VALUES (0)");
        else
            version = std::stoi(PQgetvalue(r.get(), 0, 0));
        if (version > static_cast<int>(SCHEMA_STEPS.size()))
            throw DatabaseError("the database's schema version " + std::to_string(version)
                                + " is newer than this server knows");
        for (auto step = static_cast<std::size_t>(version); step < SCHEMA_STEPS.size(); ++step)
            c.exec(SCHEMA_STEPS[step]);
        if (version > 0 && static_cast<std::size_t>(version) < TERMS_VERSION) {
            const auto rows = c.query("SELECT id, name, keywords FROM logos");
            for (int i = 0; i < PQntuples(rows.get()); ++i)
                c.query("UPDATE logos SET terms = $2 WHERE id = $1::bigint",
                        {PQgetvalue(rows.get(), i, 0),
                         folded(std::string(PQgetvalue(rows.get(), i, 1)) + ' ' + PQgetvalue(rows.get(), i, 2))});
        }
        c.exec(("UPDATE mosaicon_schema SET version = " + std::to_string(SCHEMA_STEPS.size())).c_str());
        t.commit();
    } catch (...) {
        close(stop_pipe_[0]);
        close(stop_pipe_[1]);
        throw;
    }
}

PgStorage::~PgStorage()
{
    if (follower_.joinable()) {
        const char wake = 0;
        [[maybe_unused]] const auto n = write(stop_pipe_[1], &wake, 1);
        follower_.join();
    }
    close(stop_pipe_[0]);
    close(stop_pipe_[1]);
}

std::unique_ptr<PgConnection> PgStorage::connect() const
{
    auto c = std::make_unique<PgConnection>(uri_, epoch_);
    c->prepare();
    return c;
}

PgStorage::Lease PgStorage::lease()
{
    const std::uint64_t epoch = epoch_;
    {
        std::lock_guard lock(pool_mutex_);
        while (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            if (c->reusable(epoch))
                return Lease(*this, std::move(c));
        }
    }
    return Lease(*this, connect());
}

namespace {

// True when stored, false when the name is taken.
bool insert_row(PgConnection& c, LogoRow& row)
{
    const auto r = c.run("insert", {std::string(category_word(row.category)), row.uploader, row.name, row.keywords,
                                    row.hex, std::to_string(row.count), std::to_string(row.created),
                                    folded(row.name + ' ' + row.keywords)});
    if (PQntuples(r.get()) == 0)
        return false;
    row.id = std::stoll(PQgetvalue(r.get(), 0, 0));
    return true;
}

}  // namespace

bool PgStorage::seed(std::vector<LogoRow>& rows)
{
    auto c = lease();
    PgConnection::Transaction t(*c);
    c->run("lock", {SETUP_LOCK});
    if (std::strcmp(PQgetvalue(c->run("any").get(), 0, 0), "t") == 0)
        return false;
    for (auto& row : rows)
        if (!insert_row(*c, row))
            throw DatabaseError("duplicate logo name " + row.name);
    t.commit();
    return true;
}

bool PgStorage::insert(LogoRow& row)
{
    auto c = lease();
    return insert_row(*c, row);
}

std::optional<std::int64_t> PgStorage::bump(std::string_view name)
{
    auto c = lease();
    const auto r = c->run("bump", {std::string(name)});
    if (PQntuples(r.get()) == 0)
        return std::nullopt;
    return std::stoll(PQgetvalue(r.get(), 0, 0));
}

std::vector<std::int64_t> PgStorage::match(const std::vector<std::string>& words)
{
    // Each word quoted and marked as a prefix; a word holds only letters and
    // digits, so nothing in it is query syntax.
    std::string query;
    for (const auto& word : words) {
        if (!query.empty())
            query += " & ";
        query += '\'';
        query += word;
        query += "':*";
    }
    if (query.empty())
        return {};
    auto c = lease();
    const auto r = c->run("match", {query});
    std::vector<std::int64_t> ids;
    const int n = PQntuples(r.get());
    ids.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        ids.push_back(std::stoll(PQgetvalue(r.get(), i, 0)));
    return ids;
}

namespace {

// The ids of the rows announced so far, as an array literal; empty when none.
// All of them make one batch, so a transaction's rows are applied together.
std::string announced(PgConnection& listener)
{
    std::string ids;
    while (PGnotify* n = PQnotifies(listener.handle())) {
        if (std::strcmp(n->relname, CHANNEL) == 0) {
            ids += ids.empty() ? '{' : ',';
            ids += n->extra;
        }
        PQfreemem(n);
    }
    return ids.empty() ? ids : ids + '}';
}

}  // namespace

std::unique_ptr<PgConnection> PgStorage::listen_and_load(ChangeSink& sink) const
{
    auto c = connect();
    c->exec("LISTEN logos_changed");
    // Through a cursor, a batch at a time, so no copy of every row is ever
    // held; in no particular order, since the catalog sorts what it loads.
    PgConnection::Transaction t(*c);
    c->exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
    sink.reloading(static_cast<std::size_t>(std::stoll(PQgetvalue(c->run("size").get(), 0, 0))));
    c->exec((std::string("DECLARE load NO SCROLL CURSOR FOR SELECT ") + ROW_COLUMNS + " FROM logos").c_str());
    LogoRow row;
    for (;;) {
        const auto batch = c->query("FETCH 10000 FROM load");
        const int n = PQntuples(batch.get());
        if (n == 0)
            break;
        for (int i = 0; i < n; ++i) {
            PgConnection::read_row(batch.get(), i, row);
            sink.loaded(row);
        }
    }
    t.commit();
    sink.reloaded();
    return c;
}

void PgStorage::follow(ChangeSink& sink)
{
    auto listener = listen_and_load(sink);
    follower_ = std::thread([this, &sink, l = std::move(listener)]() mutable { follow_changes(sink, std::move(l)); });
}

bool PgStorage::stop_within(int millis) const
{
    pollfd fd{stop_pipe_[0], POLLIN, 0};
    return poll(&fd, 1, millis) > 0;
}

void PgStorage::follow_changes(ChangeSink& sink, std::unique_ptr<PgConnection> listener)
{
    while (!stop_within(0)) {
        try {
            if (!listener)
                listener = listen_and_load(sink);
            // Notices that came in with the reply to a query wait in libpq's
            // queue, not on the socket: take those before waiting for more.
            std::string ids = announced(*listener);
            if (ids.empty()) {
                pollfd fds[2] = {{PQsocket(listener->handle()), POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
                if (poll(fds, 2, -1) < 0)
                    continue;
                if (fds[1].revents)
                    return;
                if (!PQconsumeInput(listener->handle()) || PQstatus(listener->handle()) != CONNECTION_OK)
                    throw Unavailable(first_line(PQerrorMessage(listener->handle())));
                ids = announced(*listener);
            }
            if (!ids.empty())
                sink.changed(PgConnection::rows(listener->run("rows", {ids}).get()));
        } catch (const DatabaseError&) {
            // Whatever happened while the connection was down is unknown: stop
            // serving, and start again from a whole new load once it is back.
            if (listener) {
                ++epoch_;
                sink.lost();
                listener.reset();
            }
            if (stop_within(250))
                return;
        }
    }
}

}  // namespace server
