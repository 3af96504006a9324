// The logo table in PostgreSQL, shared by any number of servers. The table's
// trigger names every changed row on the channel logos_changed, and each
// server's follower keeps its catalog in step from those notices.
#pragma once

#include "storage.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace server {

class PgConnection;

class PgStorage final : public Storage {
public:
    // Connects, and creates or upgrades the schema.
    explicit PgStorage(std::string uri);
    ~PgStorage() override;
    PgStorage(const PgStorage&) = delete;
    PgStorage& operator=(const PgStorage&) = delete;

    bool seed(std::vector<LogoRow>& rows) override;
    bool insert(LogoRow& row) override;
    std::optional<std::int64_t> bump(std::string_view name) override;
    std::vector<std::int64_t> match(const std::vector<std::string>& words) override;
    // Loads every row before it returns; then a thread of its own listens for
    // changes, and after a lost connection waits for the database and loads again.
    void follow(ChangeSink& sink) override;

private:
    class Lease;
    Lease lease();
    std::unique_ptr<PgConnection> connect() const;
    // Listens, then loads: a change committed between the two is both loaded
    // and announced, and applying it twice is harmless.
    std::unique_ptr<PgConnection> listen_and_load(ChangeSink& sink) const;
    void follow_changes(ChangeSink& sink, std::unique_ptr<PgConnection> listener);
    // Waits for the stop pipe; true when the storage is closing.
    bool stop_within(int millis) const;

    std::string uri_;
    std::mutex pool_mutex_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    // Raised when the database was lost: pooled connections from before are dropped.
    std::atomic<std::uint64_t> epoch_{0};
    int stop_pipe_[2] = {-1, -1};
    std::thread follower_;
};

}  // namespace server
