#include "catalog.h"

#include "protocol.h"

#include <algorithm>
#include <mutex>

namespace server {

bool Catalog::before(const Entry* a, const Entry* b)
{
    if (a->count != b->count)
        return a->count > b->count;
    if (a->created != b->created)
        return a->created > b->created;
    return a->name < b->name;
}

Catalog::Entry& Catalog::store(const LogoRow& row)
{
    Entry& e = entries_.emplace_back(
        Entry{row.id, row.count, row.created, row.category, row.name, reply_record(row.name, row.hex, row.count)});
    by_name_.emplace(e.name, &e);
    by_id_.emplace(e.id, &e);
    return e;
}

void Catalog::add_all(const std::vector<LogoRow>& rows)
{
    std::unique_lock lock(mutex_);
    for (const auto& row : rows)
        order_.at(static_cast<std::size_t>(row.category)).push_back(&store(row));
    for (auto& list : order_)
        std::sort(list.begin(), list.end(), before);
}

void Catalog::add(const LogoRow& row)
{
    std::unique_lock lock(mutex_);
    const Entry& e = store(row);
    auto& list = order_.at(static_cast<std::size_t>(e.category));
    list.insert(std::upper_bound(list.begin(), list.end(), &e, before), &e);
}

bool Catalog::bump(std::string_view name)
{
    std::unique_lock lock(mutex_);
    const auto found = by_name_.find(std::string(name));
    if (found == by_name_.end())
        return false;
    Entry& e = *found->second;
    auto& list = order_.at(static_cast<std::size_t>(e.category));
    const auto old_place = std::lower_bound(list.begin(), list.end(), &e, before);
    ++e.count;
    // A higher count only moves a logo towards the front.
    const auto new_place = std::upper_bound(list.begin(), old_place, &e, before);
    std::rotate(new_place, old_place, old_place + 1);
    const std::string_view hex = std::string_view(e.record).substr(e.name.size() + 1, 252);
    e.record = reply_record(e.name, hex, e.count);
    return true;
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
    return render(order_.at(static_cast<std::size_t>(category)), offset);
}

std::string Catalog::search(const std::vector<std::int64_t>& ids, std::optional<int> category,
                            std::int64_t offset) const
{
    std::shared_lock lock(mutex_);
    std::vector<const Entry*> found;
    found.reserve(ids.size());
    for (const auto id : ids) {
        const auto it = by_id_.find(id);
        // A row that is still on its way into the catalog is simply not found yet.
        if (it != by_id_.end() && (!category || it->second->category == *category))
            found.push_back(it->second);
    }
    const auto span = page_span(offset, static_cast<std::int64_t>(found.size()));
    if (!span)
        return std::string(EMPTY_REPLY);
    std::partial_sort(found.begin(), found.begin() + span->end, found.end(), before);
    return render(found, offset);
}

std::size_t Catalog::size() const
{
    std::shared_lock lock(mutex_);
    return entries_.size();
}

}  // namespace server
