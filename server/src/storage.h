// Where the logos are kept: the interface the server's handlers use, with an
// SQLite engine (one server on one file) and a PostgreSQL engine (any number of
// servers on one database). Request text only ever reaches an engine as a
// bound value of a prepared statement.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The database cannot be reached just now; the request may be tried again later.
struct Unavailable : DatabaseError {
    using DatabaseError::DatabaseError;
};

struct LogoRow {
    std::int64_t id = 0;
    int category = 0;  // index into CATEGORIES
    std::string uploader;
    std::string name;
    std::string keywords;
    std::string hex;
    std::int64_t count = 0;
    std::int64_t created = 0;  // Unix time in milliseconds
};

// Told of what other processes change in a shared database.
class ChangeSink {
public:
    virtual ~ChangeSink() = default;
    // The database is out of reach: what the sink holds may be going stale.
    virtual void lost() = 0;
    // Every row, read in one snapshot: the state to serve from now on, given
    // as it is read. reloading() comes first, with about how many rows there
    // are; then, if the engine reads them ahead, the first page and the size
    // of categories (first_page); then every row, one at a time (loaded, its
    // strings reused for the next); then reloaded().
    virtual void reloading(std::size_t about) = 0;
    virtual void first_page(int category, std::int64_t total, const std::vector<LogoRow>& rows) = 0;
    virtual void loaded(const LogoRow& row) = 0;
    virtual void reloaded() = 0;
    // Rows as they are now, after a change by anyone (this process included).
    virtual void changed(std::vector<LogoRow>&& rows) = 0;
};

class Storage {
public:
    virtual ~Storage() = default;

    // Stores the rows in one transaction when the database holds no logo yet;
    // false when it held some already.
    virtual bool seed(std::vector<LogoRow>& rows) = 0;

    // Stores one row and sets its id; false when its name is taken.
    virtual bool insert(LogoRow& row) = 0;

    // Whether insert_then() returns before the row is written.
    virtual bool queues_writes() const { return false; }
    // Stores one row as insert() does, and tells done once it is committed:
    // the row with its id, whether it was stored, or why the write failed. An
    // engine that queues its writes returns at once and tells done on a thread
    // of its own; any other stores the row before it returns.
    using Inserted = std::function<void(std::exception_ptr failed, const LogoRow& row, bool stored)>;
    virtual void insert_then(LogoRow row, Inserted done);

    // Adds one to the count of the logo with that name and returns the new
    // count; nothing when there is no such logo.
    virtual std::optional<std::int64_t> bump(std::string_view name) = 0;

    // Ids of the rows where each word begins a word of the name or keywords, in any case.
    virtual std::vector<std::int64_t> match(const std::vector<std::string>& words) = 0;

    // Gives the sink every row, and from then on keeps it told of changes that
    // other processes make, until the storage is destroyed. The rows may come
    // on a thread of the storage's own, after follow() has returned.
    virtual void follow(ChangeSink& sink) = 0;
};

// The engine for a place: a postgresql:// or postgres:// URI, or else an SQLite file.
bool is_database_uri(std::string_view where);
std::unique_ptr<Storage> open_storage(const std::string& where);

// The word a row's category is stored as, and the category of a stored word;
// a word the server does not know reads as the last category.
std::string_view category_word(int category);
int stored_category(std::string_view word);

// The place as it may be shown in a log: without a password.
std::string describe_place(std::string_view where);

}  // namespace server
