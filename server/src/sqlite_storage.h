// The logo table in SQLite (WAL) with its page index and FTS5 keyword index.
// One server per file: every write passes through this process.
#pragma once

#include "storage.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server {

class SqliteConnection;

class SqliteStorage final : public Storage {
public:
    // Opens or creates the file and its schema.
    explicit SqliteStorage(const std::string& path);
    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

    bool seed(std::vector<LogoRow>& rows) override;
    bool insert(LogoRow& row) override;
    std::optional<std::int64_t> bump(std::string_view name) override;
    std::vector<std::int64_t> match(const std::vector<std::string>& words) override;
    // Nobody else writes to the file, so one load is all there is to follow.
    void follow(ChangeSink& sink) override;

private:
    // Readers take a connection of their own from the pool, so each worker
    // thread keeps its prepared statements; writes go through one connection.
    class Lease;
    Lease lease();

    std::string path_;
    std::mutex write_mutex_;
    std::unique_ptr<SqliteConnection> writer_;
    std::mutex pool_mutex_;
    std::vector<std::unique_ptr<SqliteConnection>> idle_;
};

}  // namespace server
