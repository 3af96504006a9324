// The logo table in SQLite (WAL) with its page index and FTS5 keyword index.
// One server per file: every write passes through this process.
#pragma once

#include "storage.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
    bool queues_writes() const override { return true; }
    void insert_then(LogoRow row, Inserted done) override;
    std::optional<std::int64_t> bump(std::string_view name) override;
    std::vector<std::int64_t> match(const std::vector<std::string>& words) override;
    // Nobody else writes to the file, so one load is all there is to follow.
    // It runs on a thread of its own, the first page of each category first,
    // so requests are answered while the rest comes in.
    void follow(ChangeSink& sink) override;

private:
    // Readers take a connection of their own from the pool, so each worker
    // thread keeps its prepared statements; writes go through one connection.
    class Lease;
    Lease lease();

    // One thread writes: writes wait in a queue, and what gathered while the
    // last group was committed goes in the next, as one transaction.
    struct Job {
        std::function<void(SqliteConnection&)> work;
        // Hears, on the writer thread, that the work is committed or why it failed.
        std::function<void(std::exception_ptr)> done;
    };
    void queue(Job job);
    // Runs work on the writer thread within a transaction; returns once it is committed.
    void write(const std::function<void(SqliteConnection&)>& work);
    void write_loop();
    // Runs the jobs in one transaction: nothing once it is committed, or why
    // it failed, all of it then taken back.
    std::exception_ptr commit(std::vector<Job>::iterator first, std::vector<Job>::iterator end);
    void load(ChangeSink& sink);
    void want_checkpoint();
    void checkpoint_loop();

    std::string path_;
    std::unique_ptr<SqliteConnection> writer_;
    std::unique_ptr<SqliteConnection> checkpoints_;
    std::mutex queue_mutex_;
    std::condition_variable queue_ready_;
    std::vector<Job> queue_;
    std::atomic<bool> closing_{false};
    std::mutex checkpoint_mutex_;
    std::condition_variable checkpoint_ready_;
    bool checkpoint_wanted_ = false;
    bool catch_up_ = false;  // the writer's own: the log is long enough for it to fold back
    std::thread writer_thread_;
    std::thread checkpoint_thread_;
    std::thread loader_thread_;
    std::mutex pool_mutex_;
    std::vector<std::unique_ptr<SqliteConnection>> idle_;
};

}  // namespace server
