// Each logo's reply record and every category's page order, held in memory.
// A database walks every skipped row of a large OFFSET, so the last page of a
// big category would cost far more than the first; here both are a slice of an
// array. The database stays the record of truth: the catalog is loaded from
// it and changed only after a write there has succeeded.
//
// A million logos must fit in a few hundred megabytes, so nothing is kept per
// logo on the heap: each logo is one fixed-size entry (pixels as bits) in one
// array, its texts side by side in another, and the orders and indexes hold
// 32-bit places in the first. A load goes straight into those arrays.
//
// Changes may arrive twice and out of order (a server's own write and the
// database's notice of it), so applying one is idempotent, and counts, which
// only ever grow, take the larger of what is known and what arrives.
#pragma once

#include "flat_array.h"
#include "storage.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace server {

class Catalog {
public:
    Catalog();
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    // A load of the whole database, in place of everything before, while
    // requests are being answered: begin_load() drops what was held (about:
    // how many rows to make room for); first_page() may give a category's
    // first page and size ahead of the rest; every row comes through load();
    // end_load() sorts and serves them. Until the first load has begun,
    // everything waits for it. Meanwhile a page comes from a first
    // page given, and whatever else waits for the end (about_to_wait()).
    // Changes that arrive meanwhile are kept and applied at the end.
    void begin_load(std::size_t about);
    void first_page(int category, std::int64_t total, const std::vector<LogoRow>& rows);
    void load(const LogoRow& row);
    void end_load();
    // The load broke off: whatever waits for it fails as Unavailable, until
    // a new load begins.
    void abandon_load();

    // Adds the rows it does not hold and raises the counts of those it does,
    // all at once as far as readers can tell.
    void apply(const std::vector<LogoRow>& rows);

    // The count of the logo with that name is now at least count.
    void raise_count(std::string_view name, std::int64_t count);

    // The reply for the page of a category that starts at offset.
    std::string page(int category, std::int64_t offset) const;

    // The reply for the page at offset of the logos that match the words,
    // optionally only those of one category, in the same order as pages.
    // find_ids asks the database; the result is kept until a logo is added,
    // so a popular search costs a slice of a sorted list, like a page.
    using FindIds = std::function<std::vector<std::int64_t>(const std::vector<std::string>&)>;
    std::string search(const std::vector<std::string>& words, std::optional<int> category, std::int64_t offset,
                       const FindIds& find_ids) const;

    // The same pages and searches as rows, for the gallery: the page figures of
    // the reply and its logos in the reply's order.
    struct Rows {
        std::int64_t page_no = 0;
        std::int64_t page_count = 0;
        std::vector<LogoRow> rows;
    };
    Rows page_rows(int category, std::int64_t offset) const;
    Rows search_rows(const std::vector<std::string>& words, std::optional<int> category, std::int64_t offset,
                     const FindIds& find_ids) const;
    // The logo with that name.
    std::optional<LogoRow> find(std::string_view name) const;

    std::size_t size() const;

private:
    struct Entry;
    struct State;
    struct Found;
    // Places of entries, in page order (the unused logos of a category backwards).
    using Order = FlatArray<std::uint32_t>;
    using Lock = std::shared_lock<std::shared_mutex>;

    // The entries of a category's page at offset, or of a found list, with the
    // size of the whole list; waits for the load when that is not known yet.
    struct Slice;
    Slice page_slice(int category, std::int64_t offset, Lock& lock) const;
    std::shared_ptr<const Found> found_list(const std::string& key, const std::vector<std::string>& words,
                                            std::optional<int> category, const FindIds& find_ids, Lock& lock) const;
    std::string render(const Slice& slice) const;
    Rows rows_of(const Slice& slice) const;
    // Lets go of lock until the load under way has ended (or, if asked, until
    // another first page is given); throws WouldWait on a network thread.
    void wait_for_load(Lock& lock, bool or_a_first_page = false) const;
    void apply_now(const LogoRow& row);
    void raise_now(std::string_view name, std::int64_t count);
    void raise(std::uint32_t place, std::int64_t count);
    // The found list of a search while no logo was added since; call with mutex_ held.
    std::shared_ptr<const Found> cached(const std::string& key) const;
    // What this catalog's reply to a request is kept under.
    std::string reply_key(const std::string& request) const;
    // A reply this thread rendered for key while the catalog was as it is now,
    // and keeping one; call with mutex_ held.
    const std::string* rendered(const std::string& key) const;
    void remember(const std::string& key, const std::string& reply) const;

    const std::uint64_t serial_;  // tells this catalog's replies from another's

    mutable std::shared_mutex mutex_;
    std::unique_ptr<State> state_;
    // Bumped when the set of logos changes (a search may find more) and when
    // the order changes (a found list must be sorted again).
    std::uint64_t added_ = 0;
    std::uint64_t reordered_ = 0;

    // What a load under way has been told of, for its end; with mutex_ held.
    std::vector<LogoRow> pending_rows_;
    std::vector<std::pair<std::string, std::int64_t>> pending_counts_;

    // Taken after mutex_, never before it.
    mutable std::mutex load_mutex_;
    mutable std::condition_variable load_done_;
    enum class Load { none, running, failed };
    Load load_ = Load::none;  // written with both mutexes held
    std::uint64_t firsts_given_ = 0;  // likewise

    mutable std::mutex found_mutex_;
    mutable std::unordered_map<std::string, std::shared_ptr<const Found>> found_;
    mutable std::array<std::mutex, 16> fill_mutexes_;
};

}  // namespace server
