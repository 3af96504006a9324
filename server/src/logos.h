// The logos a server serves: its storage, with the catalog kept in step with
// it. Pages and searches come from the catalog; writes go to the storage
// first. While a shared database is out of reach every call throws
// Unavailable, since what the catalog holds may be going stale; once it is
// back, the catalog is loaded again as a whole before anything is served.
#pragma once

#include "catalog.h"
#include "storage.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class Logos final : private ChangeSink {
public:
    // Opens the storage; seed_rows go into a database that holds no logo yet.
    // note hears when the database is lost and when it is back.
    Logos(const std::string& where, std::vector<LogoRow> seed_rows, std::function<void(std::string_view)> note);
    ~Logos() override;
    Logos(const Logos&) = delete;
    Logos& operator=(const Logos&) = delete;

    std::string page(int category, std::int64_t offset) const;
    std::string search(const std::vector<std::string>& words, std::optional<int> category,
                       std::int64_t offset) const;
    Catalog::Rows page_rows(int category, std::int64_t offset) const;
    Catalog::Rows search_rows(const std::vector<std::string>& words, std::optional<int> category,
                              std::int64_t offset) const;
    std::optional<LogoRow> find(std::string_view name) const;
    // One more use of the logo with that name, if there is one.
    void notice_use(std::string_view name);
    // Stores a new logo; false when its name is taken.
    bool upload(LogoRow& row);
    // Whether upload_then() returns before the logo is written.
    bool queues_uploads() const { return storage_->queues_writes(); }
    // Stores a new logo as upload() does, and once it is committed calls done
    // with what finishes the upload where it is called: true when stored,
    // false when the name is taken; it throws the write's error. done is
    // called on the storage's thread when the storage queues its writes.
    void upload_then(LogoRow row, std::function<void(std::function<bool()> finish)> done);

    std::size_t size() const { return catalog_.size(); }

    // Calls call with the number of logos once the first load is whole (at
    // once when it is), on whichever thread finished it.
    void when_loaded(std::function<void(std::size_t)> call);

private:
    void lost() override;
    void reloading(std::size_t about) override;
    void first_page(int category, std::int64_t total, const std::vector<LogoRow>& rows) override;
    void loaded(const LogoRow& row) override;
    void reloaded() override;
    void changed(std::vector<LogoRow>&& rows) override;
    void check_ready() const;
    // The database's search for the words, for the catalog to sort.
    Catalog::FindIds matcher() const;

    std::function<void(std::string_view)> note_;
    Catalog catalog_;
    // Until the first load ends requests wait for the catalog; after the
    // database was lost they are answered 503 until a new load is whole.
    std::atomic<bool> ready_{true};
    std::mutex loads_mutex_;
    // The first load is no news; later ones come after the database was lost.
    int loads_ = 0;
    std::function<void(std::size_t)> on_loaded_;
    // Last, so it goes first: its follower calls into the members above.
    std::unique_ptr<Storage> storage_;
};

}  // namespace server
