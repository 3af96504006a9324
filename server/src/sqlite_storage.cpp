#include "sqlite_storage.h"

#include "folding.h"
#include "protocol.h"

#include <sqlite3.h>

#include <array>

namespace server {

namespace {

constexpr int SCHEMA_VERSION = 3;

constexpr const char* SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS logos (
    id       INTEGER PRIMARY KEY,
    category TEXT    NOT NULL CHECK (category IN ('Party', 'Love', 'Mobile', 'Nature', 'Erotica', 'Sport', 'Other')),
    uploader TEXT    NOT NULL DEFAULT '',
    name     TEXT    NOT NULL UNIQUE,
    keywords TEXT    NOT NULL DEFAULT '',
    hex      TEXT    NOT NULL CHECK (length(hex) = 252),
    count    INTEGER NOT NULL DEFAULT 0,
    created  INTEGER NOT NULL
) STRICT;
-- Serves a category's pages in their order: most used, newest, then name.
CREATE INDEX IF NOT EXISTS logos_page ON logos (category, count DESC, created DESC, name);
-- The words of the name and keywords in the server's folded form (lower case,
-- no accents), which it also gives the PostgreSQL engine, so both match alike.
CREATE VIRTUAL TABLE IF NOT EXISTS logo_terms USING fts5 (
    terms, content = '', prefix = '1 2 3', tokenize = 'unicode61 remove_diacritics 0');
-- A new logo's words are indexed by the server's insert, not by a trigger: a
-- trigger makes each insert keep a statement journal, at every one of which FTS5
-- writes out the words it holds, so a group of uploads made a segment apiece.
CREATE TRIGGER IF NOT EXISTS logos_terms_delete AFTER DELETE ON logos BEGIN
    INSERT INTO logo_terms (logo_terms, rowid, terms)
        VALUES ('delete', old.id, mosaicon_fold(old.name || ' ' || old.keywords));
END;
CREATE TRIGGER IF NOT EXISTS logos_terms_update AFTER UPDATE OF name, keywords ON logos BEGIN
    INSERT INTO logo_terms (logo_terms, rowid, terms)
        VALUES ('delete', old.id, mosaicon_fold(old.name || ' ' || old.keywords));
    INSERT INTO logo_terms (rowid, terms) VALUES (new.id, mosaicon_fold(new.name || ' ' || new.keywords));
END;
)sql";

// Version 2 indexed a new logo's words by a trigger.
constexpr const char* FROM_VERSION_2 = "DROP TRIGGER IF EXISTS logos_terms_insert";

// Version 1 indexed the words as SQLite folds them, which PostgreSQL does not.
constexpr const char* FROM_VERSION_1 = R"sql(
DROP TRIGGER IF EXISTS logos_words_insert;
DROP TRIGGER IF EXISTS logos_words_delete;
DROP TRIGGER IF EXISTS logos_words_update;
DROP TABLE IF EXISTS logo_words;
)sql";

void fold_function(sqlite3_context* context, int, sqlite3_value** args)
{
    const auto* text = sqlite3_value_text(args[0]);
    const std::string out = folded(text ? std::string_view(reinterpret_cast<const char*>(text),
                                                           static_cast<std::size_t>(sqlite3_value_bytes(args[0])))
                                        : std::string_view());
    sqlite3_result_text(context, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
            throw DatabaseError(std::string("cannot prepare statement: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// One use of a prepared statement; leaves it reset for the next.
class Query {
public:
    explicit Query(const Statement& s) : stmt_(s.get()) {}
    ~Query()
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // The bound text must outlive the query, so SQLite need not copy it.
    Query& bind(int i, std::string_view text)
    {
        check(sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), nullptr));
        return *this;
    }
    Query& bind(int i, std::int64_t value)
    {
        check(sqlite3_bind_int64(stmt_, i, value));
        return *this;
    }
    // True while there is a row; the result code of the last step stays in rc().
    bool step()
    {
        rc_ = sqlite3_step(stmt_);
        if (rc_ == SQLITE_ROW)
            return true;
        if (rc_ == SQLITE_DONE)
            return false;
        if ((rc_ & 0xFF) == SQLITE_CONSTRAINT)
            return false;
        check(rc_);
        return false;
    }
    int rc() const { return rc_; }
    std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col) const { return std::string(text_view(col)); }
    // Valid until the next step.
    std::string_view text_view(int col) const
    {
        const auto* p = sqlite3_column_text(stmt_, col);
        return p ? std::string_view(reinterpret_cast<const char*>(p),
                                    static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string_view();
    }

private:
    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            throw DatabaseError(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    }
    sqlite3_stmt* stmt_;
    int rc_ = SQLITE_OK;
};

}  // namespace

class SqliteConnection {
public:
    SqliteConnection(const std::string& path, bool writer)
    {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close_v2(db_);
            throw DatabaseError("cannot open " + path + ": " + why);
        }
        try {
            sqlite3_busy_timeout(db_, 5000);
            // The index triggers fold what they index; every statement that
            // writes to the table needs it.
            if (sqlite3_create_function_v2(db_, "mosaicon_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                           nullptr, fold_function, nullptr, nullptr, nullptr)
                != SQLITE_OK)
                throw DatabaseError(sqlite3_errmsg(db_));
            if (writer) {
                use_wal();
                exec("BEGIN IMMEDIATE");
                upgrade();
                exec("COMMIT");
            }
            // WAL with NORMAL survives a crash of the process; only a power loss
            // can take back the last commits.
            exec("PRAGMA synchronous = NORMAL");
            // A write group's statement journals stay in memory instead of
            // passing through a file created and removed for each.
            exec("PRAGMA temp_store = MEMORY");
            prepare();
        } catch (...) {
            statements_.reset();
            sqlite3_close_v2(db_);
            throw;
        }
    }
    ~SqliteConnection()
    {
        statements_.reset();
        sqlite3_close_v2(db_);
    }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void exec(const char* sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string why = error ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            throw DatabaseError(why);
        }
    }

    sqlite3* handle() const { return db_; }

    struct Statements {
        explicit Statements(sqlite3* db)
            : insert(db,
                     "INSERT INTO logos (category, uploader, name, keywords, hex, count, created) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
              index_terms(db, "INSERT INTO logo_terms (rowid, terms) VALUES (?1, mosaicon_fold(?2 || ' ' || ?3))"),
              bump(db, "UPDATE logos SET count = count + 1 WHERE name = ?1 RETURNING count"),
              match(db, "SELECT rowid FROM logo_terms WHERE logo_terms MATCH ?1"),
              all(db, "SELECT id, category, uploader, name, keywords, hex, count, created FROM logos"),
              any(db, "SELECT EXISTS (SELECT 1 FROM logos)"),
              category_size(db, "SELECT count(*) FROM logos WHERE category = ?1"),
              first_page(db,
                         "SELECT id, category, uploader, name, keywords, hex, count, created FROM logos "
                         "WHERE category = ?1 ORDER BY count DESC, created DESC, name LIMIT ?2")
        {
        }
        Statement insert, index_terms, bump, match, all, any, category_size, first_page;
    };
    const Statements& statements() const { return *statements_; }

private:
    void prepare() { statements_ = std::make_unique<Statements>(db_); }

    void upgrade()
    {
        const auto version = [this] {
            const Statement s(db_, "PRAGMA user_version");
            Query q(s);
            return q.step() ? q.integer(0) : 0;
        }();
        if (version > SCHEMA_VERSION)
            throw DatabaseError("the database's schema version " + std::to_string(version)
                                + " is newer than this server knows");
        if (version == 1)
            exec(FROM_VERSION_1);
        if (version < 3)
            exec(FROM_VERSION_2);
        exec(SCHEMA);
        if (version == 1)
            exec("INSERT INTO logo_terms (rowid, terms) SELECT id, mosaicon_fold(name || ' ' || keywords) FROM logos");
        exec(("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION)).c_str());
    }

    // Readers beside the writer need WAL; some file systems refuse it.
    void use_wal()
    {
        const Statement s(db_, "PRAGMA journal_mode = WAL");
        Query q(s);
        if (!q.step() || q.text(0) != "wal")
            throw DatabaseError("cannot switch the database to WAL mode");
    }

    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> statements_;
};

class SqliteStorage::Lease {
public:
    Lease(SqliteStorage& owner, std::unique_ptr<SqliteConnection> c) : owner_(owner), connection_(std::move(c)) {}
    ~Lease()
    {
        std::lock_guard lock(owner_.pool_mutex_);
        owner_.idle_.push_back(std::move(connection_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    SqliteConnection* operator->() const { return connection_.get(); }

private:
    SqliteStorage& owner_;
    std::unique_ptr<SqliteConnection> connection_;
};

// WAL pages past which the checkpointer folds the log back into the file.
constexpr int CHECKPOINT_PAGES = 1000;
// Past this the writer folds the log back itself, between two groups. The
// checkpointer never quite catches up with a writer that keeps writing, and the
// log starts again from its beginning only once all of it is in the file: under
// a steady stream of uploads it grew without end, and every write slowed with it.
constexpr int CATCH_UP_PAGES = 4 * CHECKPOINT_PAGES;

SqliteStorage::SqliteStorage(const std::string& path)
    : path_(path),
      writer_(std::make_unique<SqliteConnection>(path, true)),
      checkpoints_(std::make_unique<SqliteConnection>(path, false))
{
    // Checkpoints run on a thread of their own, beside the writes, instead
    // of inside whichever commit filled the log.
    sqlite3_wal_hook(
        writer_->handle(),
        [](void* self, sqlite3*, const char*, int pages) {
            auto& storage = *static_cast<SqliteStorage*>(self);
            if (pages >= CHECKPOINT_PAGES)
                storage.want_checkpoint();
            storage.catch_up_ = pages >= CATCH_UP_PAGES;
            return SQLITE_OK;
        },
        this);
    writer_thread_ = std::thread([this] { write_loop(); });
    checkpoint_thread_ = std::thread([this] { checkpoint_loop(); });
}

SqliteStorage::~SqliteStorage()
{
    {
        std::lock_guard lock(queue_mutex_);
        closing_ = true;
    }
    {
        // Taken once, so the checkpointer sees closing_ before it waits again.
        std::lock_guard lock(checkpoint_mutex_);
    }
    queue_ready_.notify_all();
    checkpoint_ready_.notify_all();
    writer_thread_.join();
    checkpoint_thread_.join();
    if (loader_thread_.joinable())
        loader_thread_.join();
    idle_.clear();
    checkpoints_.reset();
    try {
        // Fold the log back into the file, so what is left behind is one
        // complete database.
        writer_->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const DatabaseError&) {
        // Closing the last connection checkpoints as well.
    }
    writer_.reset();
}

void SqliteStorage::queue(Job job)
{
    {
        std::lock_guard lock(queue_mutex_);
        queue_.push_back(std::move(job));
    }
    queue_ready_.notify_one();
}

void SqliteStorage::write(const std::function<void(SqliteConnection&)>& work)
{
    std::promise<void> committed;
    auto done = committed.get_future();
    queue({[&work](SqliteConnection& c) { work(c); },
           [&committed](std::exception_ptr failed) {
               if (failed)
                   committed.set_exception(failed);
               else
                   committed.set_value();
           }});
    done.get();
}

void SqliteStorage::write_loop()
{
    for (;;) {
        std::vector<Job> group;
        {
            std::unique_lock lock(queue_mutex_);
            queue_ready_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            group.swap(queue_);
        }
        // What gathered while the last group was written commits as one
        // transaction. Should a job fail, the group is taken back and its jobs
        // are written one at a time, so that the failure stays that job's own.
        // (A savepoint per job would keep failures apart too, but the word
        // index then writes out each job's words on their own.)
        const auto failed = commit(group.begin(), group.end());
        // Each caller hears only once its write is committed.
        for (auto job = group.begin(); job != group.end(); ++job)
            job->done(!failed || group.size() == 1 ? failed : commit(job, job + 1));
        if (catch_up_)
            sqlite3_wal_checkpoint_v2(writer_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
}

std::exception_ptr SqliteStorage::commit(std::vector<Job>::iterator first, std::vector<Job>::iterator end)
{
    try {
        writer_->exec("BEGIN IMMEDIATE");
        for (auto job = first; job != end; ++job)
            job->work(*writer_);
        writer_->exec("COMMIT");
        return nullptr;
    } catch (const DatabaseError&) {
        try {
            writer_->exec("ROLLBACK");
        } catch (const DatabaseError&) {
            // Already rolled back by SQLite itself.
        }
        return std::current_exception();
    }
}

void SqliteStorage::want_checkpoint()
{
    {
        std::lock_guard lock(checkpoint_mutex_);
        checkpoint_wanted_ = true;
    }
    checkpoint_ready_.notify_one();
}

void SqliteStorage::checkpoint_loop()
{
    for (;;) {
        {
            std::unique_lock lock(checkpoint_mutex_);
            checkpoint_ready_.wait(lock, [this] { return checkpoint_wanted_ || closing_; });
            if (closing_)
                return;
            checkpoint_wanted_ = false;
        }
        // PASSIVE neither waits for nor holds up readers and writers.
        sqlite3_wal_checkpoint_v2(checkpoints_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
}

SqliteStorage::Lease SqliteStorage::lease()
{
    {
        std::lock_guard lock(pool_mutex_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(c));
        }
    }
    return Lease(*this, std::make_unique<SqliteConnection>(path_, false));
}

namespace {

// True when stored, false when the name is taken.
bool insert_row(const SqliteConnection& c, LogoRow& row)
{
    Query q(c.statements().insert);
    q.bind(1, category_word(row.category))
        .bind(2, row.uploader)
        .bind(3, row.name)
        .bind(4, row.keywords)
        .bind(5, row.hex)
        .bind(6, row.count)
        .bind(7, row.created);
    q.step();
    if (q.rc() == SQLITE_CONSTRAINT_UNIQUE)
        return false;
    if (q.rc() != SQLITE_DONE)
        throw DatabaseError(sqlite3_errmsg(c.handle()));
    row.id = sqlite3_last_insert_rowid(c.handle());
    Query terms(c.statements().index_terms);
    terms.bind(1, row.id).bind(2, row.name).bind(3, row.keywords);
    if (terms.step() || terms.rc() != SQLITE_DONE)
        throw DatabaseError(sqlite3_errmsg(c.handle()));
    return true;
}

}  // namespace

bool SqliteStorage::seed(std::vector<LogoRow>& rows)
{
    bool stored = false;
    write([&](SqliteConnection& c) {
        Query any(c.statements().any);
        if (any.step() && any.integer(0) != 0)
            return;
        for (auto& row : rows)
            if (!insert_row(c, row))
                throw DatabaseError("duplicate logo name " + row.name);
        stored = true;
    });
    return stored;
}

bool SqliteStorage::insert(LogoRow& row)
{
    bool stored = false;
    write([&](SqliteConnection& c) { stored = insert_row(c, row); });
    return stored;
}

void SqliteStorage::insert_then(LogoRow row, Inserted done)
{
    struct Insert {
        LogoRow row;
        bool stored = false;
    };
    auto insert = std::make_shared<Insert>(Insert{std::move(row)});
    queue({[insert](SqliteConnection& c) { insert->stored = insert_row(c, insert->row); },
           [insert, done = std::move(done)](std::exception_ptr failed) { done(failed, insert->row, insert->stored); }});
}

std::optional<std::int64_t> SqliteStorage::bump(std::string_view name)
{
    std::optional<std::int64_t> count;
    write([&](SqliteConnection& c) {
        Query q(c.statements().bump);
        q.bind(1, name);
        if (q.step())
            count = q.integer(0);
        else if (q.rc() != SQLITE_DONE)
            throw DatabaseError(sqlite3_errmsg(c.handle()));
    });
    return count;
}

namespace {

// The columns of the statements all and first_page, into a row whose strings are reused.
void read_row(const Query& q, LogoRow& row)
{
    row.id = q.integer(0);
    row.category = stored_category(q.text_view(1));
    row.uploader.assign(q.text_view(2));
    row.name.assign(q.text_view(3));
    row.keywords.assign(q.text_view(4));
    row.hex.assign(q.text_view(5));
    row.count = q.integer(6);
    row.created = q.integer(7);
}

}  // namespace

void SqliteStorage::follow(ChangeSink& sink)
{
    loader_thread_ = std::thread([this, &sink] { load(sink); });
}

void SqliteStorage::load(ChangeSink& sink)
{
    auto c = lease();
    try {
        // One read transaction, so the first pages and the rest are one snapshot.
        c->exec("BEGIN");
        const auto& s = c->statements();
        std::array<std::int64_t, CATEGORIES.size()> sizes{};
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            Query q(s.category_size);
            q.bind(1, CATEGORIES[i]);
            sizes[i] = q.step() ? q.integer(0) : 0;
        }
        std::int64_t total = 0;
        for (const auto size : sizes)
            total += size;
        sink.reloading(static_cast<std::size_t>(total));
        // Through the page index, each category's first page is a few rows away.
        std::vector<LogoRow> first(static_cast<std::size_t>(PAGE_SIZE));
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            Query q(s.first_page);
            q.bind(1, CATEGORIES[i]).bind(2, PAGE_SIZE);
            std::size_t n = 0;
            while (n < first.size() && q.step())
                read_row(q, first[n++]);
            sink.first_page(static_cast<int>(i), sizes[i],
                            std::vector<LogoRow>(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(n)));
        }
        // Then every row in the order of the file, the quickest way through it.
        {
            Query q(s.all);
            LogoRow row;
            while (q.step()) {
                if (closing_)
                    break;
                read_row(q, row);
                sink.loaded(row);
            }
        }
        c->exec("COMMIT");
        if (!closing_)
            sink.reloaded();
    } catch (const DatabaseError&) {
        try {
            c->exec("ROLLBACK");
        } catch (const DatabaseError&) {
            // Not in a transaction any more.
        }
        sink.lost();
    }
}

std::vector<std::int64_t> SqliteStorage::match(const std::vector<std::string>& words)
{
    // Every word quoted as a prefix term: a word holds no quote, so nothing in
    // it can act as query syntax.
    std::string query;
    for (const auto& word : words) {
        if (!query.empty())
            query += " AND ";
        query += '"';
        query += word;
        query += "\"*";
    }
    if (query.empty())
        return {};
    auto c = lease();
    Query q(c->statements().match);
    q.bind(1, query);
    std::vector<std::int64_t> ids;
    while (q.step())
        ids.push_back(q.integer(0));
    return ids;
}

}  // namespace server
