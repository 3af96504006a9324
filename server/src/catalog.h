// Each logo's reply record and every category's page order, held in memory.
// SQLite walks every skipped row of a large OFFSET, so the last page of a big
// category would cost far more than the first; here both are a slice of a vector.
// The database stays the record of truth: the catalog is loaded from it at
// start and changed only after a write there has succeeded.
#pragma once

#include "database.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace server {

class Catalog {
public:
    void add_all(const std::vector<LogoRow>& rows);
    void add(const LogoRow& row);

    // One more use of the logo with that name; false when there is none.
    bool bump(std::string_view name);

    // The reply for the page of a category that starts at offset.
    std::string page(int category, std::int64_t offset) const;

    // The reply for the page at offset of the logos with the given ids,
    // optionally only those of one category, in the same order as pages.
    std::string search(const std::vector<std::int64_t>& ids, std::optional<int> category,
                       std::int64_t offset) const;

    std::size_t size() const;

private:
    struct Entry {
        std::int64_t id;
        std::int64_t count;
        std::int64_t created;
        int category;
        std::string name;
        std::string record;  // as it goes into a reply
    };

    // Most used first, then newest, then by name: a total order, since names are unique.
    static bool before(const Entry* a, const Entry* b);
    static std::string render(const std::vector<const Entry*>& sorted, std::int64_t offset);
    Entry& store(const LogoRow& row);

    mutable std::shared_mutex mutex_;
    std::deque<Entry> entries_;  // a deque keeps the pointers below valid as it grows
    std::unordered_map<std::string, Entry*> by_name_;
    std::unordered_map<std::int64_t, Entry*> by_id_;
    std::array<std::vector<const Entry*>, 7> order_;
};

}  // namespace server
