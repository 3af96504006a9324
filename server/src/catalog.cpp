#include "catalog.h"

#include "protocol.h"
#include "waiting.h"

#include <algorithm>

namespace server {

namespace {

// Enough for every search that is asked often; past it the memory is given back at once.
constexpr std::size_t MAX_FOUND_LISTS = 1024;

}  // namespace

struct Catalog::State {
    std::deque<Entry> entries;  // a deque keeps the pointers below valid as it grows
    std::unordered_map<std::string, Entry*> by_name;
    std::unordered_map<std::int64_t, Entry*> by_id;
    std::array<std::vector<const Entry*>, CATEGORIES.size()> order;

    Entry& store(const LogoRow& row)
    {
        Entry& e = entries.emplace_back(Entry{row.id, row.count, row.created, row.category, row.name,
                                              reply_record(row.name, row.hex, row.count), row.uploader, row.keywords});
        by_name.emplace(e.name, &e);
        by_id.emplace(e.id, &e);
        return e;
    }
};

// The logos a search found, sorted as of a given order.
struct Catalog::Found {
    std::uint64_t added;
    std::uint64_t reordered;
    std::vector<const Entry*> sorted;
};

Catalog::Catalog() : state_(std::make_unique<State>()) {}

Catalog::~Catalog() = default;

bool Catalog::before(const Entry* a, const Entry* b)
{
    if (a->count != b->count)
        return a->count > b->count;
    if (a->created != b->created)
        return a->created > b->created;
    return a->name < b->name;
}

void Catalog::replace_all(std::vector<LogoRow>&& rows)
{
    // Built aside, so readers keep the old state until the new one is whole.
    auto fresh = std::make_unique<State>();
    for (const auto& row : rows)
        fresh->order.at(static_cast<std::size_t>(row.category)).push_back(&fresh->store(row));
    for (auto& list : fresh->order)
        std::sort(list.begin(), list.end(), before);
    rows.clear();

    std::unique_lock lock(mutex_);
    std::swap(state_, fresh);
    ++added_;
    ++reordered_;
    std::lock_guard found_lock(found_mutex_);
    found_.clear();
    // The old state goes when fresh does, outside the lock.
    lock.unlock();
}

void Catalog::apply(const std::vector<LogoRow>& rows)
{
    std::unique_lock lock(mutex_);
    for (const auto& row : rows) {
        const auto known = state_->by_id.find(row.id);
        if (known != state_->by_id.end()) {
            raise(*known->second, row.count);
            continue;
        }
        const Entry& e = state_->store(row);
        auto& list = state_->order.at(static_cast<std::size_t>(e.category));
        list.insert(std::upper_bound(list.begin(), list.end(), &e, before), &e);
        ++added_;
    }
}

void Catalog::raise_count(std::string_view name, std::int64_t count)
{
    std::unique_lock lock(mutex_);
    const auto found = state_->by_name.find(std::string(name));
    if (found != state_->by_name.end())
        raise(*found->second, count);
}

void Catalog::raise(Entry& e, std::int64_t count)
{
    if (count <= e.count)
        return;
    auto& list = state_->order.at(static_cast<std::size_t>(e.category));
    const auto old_place = std::lower_bound(list.begin(), list.end(), &e, before);
    e.count = count;
    // A higher count only moves a logo towards the front.
    const auto new_place = std::upper_bound(list.begin(), old_place, &e, before);
    std::rotate(new_place, old_place, old_place + 1);
    const std::string_view hex = std::string_view(e.record).substr(e.name.size() + 1, 252);
    e.record = reply_record(e.name, hex, e.count);
    ++reordered_;
}

std::string Catalog::render(const std::vector<const Entry*>& sorted, std::int64_t offset)
{
    const auto span = page_span(offset, static_cast<std::int64_t>(sorted.size()));
    if (!span)
        return std::string(EMPTY_REPLY);
    std::string reply = reply_head(span->page_no, span->page_count);
    const auto first = sorted.begin() + span->first;
    const auto end = sorted.begin() + span->end;
    std::size_t size = reply.size();
    for (auto it = first; it != end; ++it)
        size += (*it)->record.size();
    reply.reserve(size);
    for (auto it = first; it != end; ++it)
        reply += (*it)->record;
    return reply;
}

std::string Catalog::page(int category, std::int64_t offset) const
{
    std::shared_lock lock(mutex_);
    return render(state_->order.at(static_cast<std::size_t>(category)), offset);
}

std::string Catalog::search(const std::vector<std::string>& words, std::optional<int> category,
                            std::int64_t offset, const FindIds& find_ids) const
{
    std::shared_lock<std::shared_mutex> lock(mutex_, std::defer_lock);
    const auto found = found_list(words, category, find_ids, lock);
    return render(found->sorted, offset);
}

Catalog::Rows Catalog::search_rows(const std::vector<std::string>& words, std::optional<int> category,
                                   std::int64_t offset, const FindIds& find_ids) const
{
    std::shared_lock<std::shared_mutex> lock(mutex_, std::defer_lock);
    const auto found = found_list(words, category, find_ids, lock);
    return rows_of(found->sorted, offset);
}

Catalog::Rows Catalog::page_rows(int category, std::int64_t offset) const
{
    std::shared_lock lock(mutex_);
    return rows_of(state_->order.at(static_cast<std::size_t>(category)), offset);
}

std::optional<LogoRow> Catalog::find(std::string_view name) const
{
    std::shared_lock lock(mutex_);
    const auto found = state_->by_name.find(std::string(name));
    if (found == state_->by_name.end())
        return std::nullopt;
    return row_of(*found->second);
}

LogoRow Catalog::row_of(const Entry& e)
{
    return LogoRow{e.id, e.category, e.uploader, e.name, e.keywords,
                   e.record.substr(e.name.size() + 1, 252), e.count, e.created};
}

Catalog::Rows Catalog::rows_of(const std::vector<const Entry*>& sorted, std::int64_t offset)
{
    Rows rows;
    const auto span = page_span(offset, static_cast<std::int64_t>(sorted.size()));
    if (!span)
        return rows;
    rows.page_no = span->page_no;
    rows.page_count = span->page_count;
    for (auto i = span->first; i != span->end; ++i)
        rows.rows.push_back(row_of(*sorted[static_cast<std::size_t>(i)]));
    return rows;
}

std::shared_ptr<const Catalog::Found> Catalog::found_list(const std::vector<std::string>& words,
                                                          std::optional<int> category, const FindIds& find_ids,
                                                          std::shared_lock<std::shared_mutex>& lock) const
{
    // Case does not change what a word finds.
    std::string key = category ? std::to_string(*category) : "-";
    for (const auto& word : words)
        key += ' ' + lower_case(word);

    lock.lock();
    auto found = cached(key);
    if (!found) {
        // Requests for the same words wait for one answer from the database
        // rather than all asking it at once.
        about_to_wait();
        lock.unlock();
        std::lock_guard filling(fill_mutexes_[std::hash<std::string>{}(key) % fill_mutexes_.size()]);
        lock.lock();
        found = cached(key);
        if (!found) {
            // Counted before asking, so a logo added meanwhile makes this list stale.
            const std::uint64_t added = added_;
            lock.unlock();
            const auto ids = find_ids(words);
            lock.lock();
            auto fresh = std::make_shared<Found>(Found{added, reordered_, {}});
            fresh->sorted.reserve(ids.size());
            for (const auto id : ids) {
                const auto it = state_->by_id.find(id);
                // A row that is still on its way into the catalog is simply not found yet.
                if (it != state_->by_id.end() && (!category || it->second->category == *category))
                    fresh->sorted.push_back(it->second);
            }
            std::sort(fresh->sorted.begin(), fresh->sorted.end(), before);
            found = fresh;
            std::lock_guard found_lock(found_mutex_);
            if (found_.size() >= MAX_FOUND_LISTS)
                found_.clear();
            found_[key] = found;
        }
    }
    if (found->reordered != reordered_) {
        // Counts moved since: the same logos, sorted again. The list is nearly
        // in order already, which is the cheap case for an insertion sort.
        auto resorted = std::make_shared<Found>(*found);
        auto& list = resorted->sorted;
        for (auto it = list.begin(); it != list.end(); ++it)
            std::rotate(std::upper_bound(list.begin(), it, *it, before), it, it + 1);
        resorted->reordered = reordered_;
        found = resorted;
        std::lock_guard found_lock(found_mutex_);
        found_[key] = found;
    }
    return found;
}

std::shared_ptr<const Catalog::Found> Catalog::cached(const std::string& key) const
{
    std::lock_guard found_lock(found_mutex_);
    const auto it = found_.find(key);
    return it != found_.end() && it->second->added == added_ ? it->second : nullptr;
}

std::size_t Catalog::size() const
{
    std::shared_lock lock(mutex_);
    return state_->entries.size();
}

}  // namespace server
