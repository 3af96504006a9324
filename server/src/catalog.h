// Each logo's reply record and every category's page order, held in memory.
// A database walks every skipped row of a large OFFSET, so the last page of a
// big category would cost far more than the first; here both are a slice of a
// vector. The database stays the record of truth: the catalog is loaded from
// it and changed only after a write there has succeeded.
//
// Changes may arrive twice and out of order (a server's own write and the
// database's notice of it), so applying one is idempotent, and counts, which
// only ever grow, take the larger of what is known and what arrives.
#pragma once

#include "storage.h"

#include <array>
#include <cstdint>
#include <deque>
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

    // Serves these rows from now on, in place of everything before.
    void replace_all(std::vector<LogoRow>&& rows);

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
    struct Entry {
        std::int64_t id;
        std::int64_t count;
        std::int64_t created;
        int category;
        std::string name;
        std::string record;  // as it goes into a reply
        std::string uploader;
        std::string keywords;
    };
    struct State;
    struct Found;

    // Most used first, then newest, then by name: a total order, since names are unique.
    static bool before(const Entry* a, const Entry* b);
    static std::string render(const std::vector<const Entry*>& sorted, std::int64_t offset);
    static Rows rows_of(const std::vector<const Entry*>& sorted, std::int64_t offset);
    static LogoRow row_of(const Entry& e);
    // The logos that match the words, sorted; returns with lock held.
    std::shared_ptr<const Found> found_list(const std::vector<std::string>& words, std::optional<int> category,
                                            const FindIds& find_ids, std::shared_lock<std::shared_mutex>& lock) const;
    void raise(Entry& e, std::int64_t count);
    // The found list of a search while no logo was added since; call with mutex_ held.
    std::shared_ptr<const Found> cached(const std::string& key) const;

    mutable std::shared_mutex mutex_;
    std::unique_ptr<State> state_;
    // Bumped when the set of logos changes (a search may find more) and when
    // the order changes (a found list must be sorted again).
    std::uint64_t added_ = 0;
    std::uint64_t reordered_ = 0;

    // Taken after mutex_, never before it.
    mutable std::mutex found_mutex_;
    mutable std::unordered_map<std::string, std::shared_ptr<const Found>> found_;
    mutable std::array<std::mutex, 16> fill_mutexes_;
};

}  // namespace server
