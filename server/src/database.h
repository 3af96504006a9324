// The logo table in SQLite (WAL) with its page index and FTS5 keyword index.
// Every statement is prepared; request text only ever reaches SQLite as a bound value.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace server {

struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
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

class Connection;

class Database {
public:
    // Opens or creates the file and its schema.
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool empty();

    // Stores all rows in one transaction; sets their ids.
    void insert_all(std::vector<LogoRow>& rows);

    // Stores one row and sets its id; false when its name is taken.
    bool insert(LogoRow& row);

    // Adds one to the count of the logo with that name; false when there is none.
    bool bump(std::string_view name);

    // Every row, in no particular order.
    void for_each(const std::function<void(LogoRow&&)>& visit);

    // Ids of the rows whose name or keywords match an FTS5 query.
    std::vector<std::int64_t> match(const std::string& fts_query);

private:
    // Readers take a connection of their own from the pool, so each worker
    // thread keeps its prepared statements; writes go through one connection.
    class Lease;
    Lease lease();

    std::string path_;
    std::mutex write_mutex_;
    std::unique_ptr<Connection> writer_;
    std::mutex pool_mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace server
