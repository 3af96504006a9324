#include "catalog.h"

#include "protocol.h"
#include "waiting.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace server {

namespace {

// Enough for every search that is asked often; past it the memory is given back at once.
constexpr std::size_t MAX_FOUND_LISTS = 1024;
// Replies each thread keeps rendered; a few hundred pages of 6.6 KB.
constexpr std::size_t MAX_RENDERED = 256;
constexpr std::size_t PIXEL_BYTES = protocol::HEX_FIELD / 2;
constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();
// The hex form is not the one the pixels give back (not 252 upper-case
// digits), so it is kept as stored, after the keywords.
constexpr std::uint8_t RAW_HEX = 1;

// The value of each upper-case hex digit, 16 for any other byte. Looked up
// rather than tested, since the digits of pictures are too random to predict.
constexpr auto DIGIT_VALUES = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(16);
    for (int i = 0; i < 10; ++i)
        values['0' + i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 6; ++i)
        values['A' + i] = static_cast<std::uint8_t>(10 + i);
    return values;
}();

bool read_pixels(std::string_view hex, std::uint8_t* pixels)
{
    if (hex.size() != protocol::HEX_FIELD)
        return false;
    unsigned bad = 0;
    for (std::size_t i = 0; i < PIXEL_BYTES; ++i) {
        const unsigned high = DIGIT_VALUES[static_cast<unsigned char>(hex[2 * i])];
        const unsigned low = DIGIT_VALUES[static_cast<unsigned char>(hex[2 * i + 1])];
        bad |= high | low;
        pixels[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return bad < 16;
}

// Both digits of every byte, so that a page's 25 logos take one look-up a byte.
constexpr std::array<char, 512> HEX_PAIRS = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<char, 512> pairs{};
    for (std::size_t b = 0; b < 256; ++b) {
        pairs[2 * b] = digits[b >> 4];
        pairs[2 * b + 1] = digits[b & 15];
    }
    return pairs;
}();

void append_hex(std::string& out, const std::uint8_t* pixels)
{
    char hex[protocol::HEX_FIELD];
    for (std::size_t i = 0; i < PIXEL_BYTES; ++i)
        std::memcpy(hex + 2 * i, &HEX_PAIRS[2 * std::size_t{pixels[i]}], 2);
    out.append(hex, sizeof hex);
}

std::uint64_t id_hash(std::int64_t id)
{
    auto x = static_cast<std::uint64_t>(id);
    x = (x ^ (x >> 31)) * 0x9E3779B97F4A7C15ull;
    return x ^ (x >> 29);
}

std::uint64_t name_hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

// Places of entries found by a key, with open addressing: each slot holds a
// place or NONE, and at most half of them are taken.
class PlaceIndex {
public:
    // Room for n places; hash_of gives the hash of the key of a place held.
    template <class HashOf>
    void reserve(std::size_t n, const HashOf& hash_of)
    {
        std::size_t want = 16;
        while (want < 2 * n)
            want *= 2;
        if (want <= slots_.size())
            return;
        FlatArray<std::uint32_t> old = std::move(slots_);
        slots_.assign(want, NONE);
        for (const auto place : old)
            if (place != NONE)
                put(hash_of(place), place);
    }

    // The place whose key matches, or NONE.
    template <class Matches>
    std::uint32_t find(std::uint64_t hash, const Matches& matches) const
    {
        if (slots_.empty())
            return NONE;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask)
            if (slots_[i] == NONE || matches(slots_[i]))
                return slots_[i];
    }

    template <class HashOf>
    void insert(std::uint64_t hash, std::uint32_t place, const HashOf& hash_of)
    {
        if (2 * (used_ + 1) > slots_.size())
            reserve(used_ + 1, hash_of);
        put(hash, place);
        ++used_;
    }

private:
    void put(std::uint64_t hash, std::uint32_t place)
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        while (slots_[i] != NONE)
            i = (i + 1) & mask;
        slots_[i] = place;
    }

    FlatArray<std::uint32_t> slots_;
    std::size_t used_ = 0;
};

// Replies rendered on this thread, by catalog and request. The popular pages are
// asked again and again, and change only when the catalog does.
struct Rendered {
    std::uint64_t version;
    std::string reply;
};
thread_local std::unordered_map<std::string, Rendered> rendered_here;

std::atomic<std::uint64_t> catalogs_made{0};

// What a search is remembered by: case does not change what a word finds.
std::string search_key(const std::vector<std::string>& words, std::optional<int> category)
{
    std::string key = category ? std::to_string(*category) : "-";
    for (const auto& word : words)
        key += ' ' + lower_case(word);
    return key;
}

}  // namespace

// One logo, 168 bytes; its texts are in State::text from `text` on: the name,
// the uploader, the keywords and, with RAW_HEX, the hex form.
struct Catalog::Entry {
    std::int64_t id;
    std::int64_t count;
    std::int64_t created;
    std::uint64_t text;
    std::uint32_t keywords_size;
    std::uint16_t name_size;
    std::uint16_t uploader_size;
    std::uint8_t category;
    std::uint8_t flags;
    std::uint8_t pixels[PIXEL_BYTES];
};

struct Catalog::State {
    static_assert(sizeof(Entry) == 168);

    FlatArray<Entry> entries;
    FlatArray<char> text;
    PlaceIndex by_name;
    PlaceIndex by_id;
    // Each category's places in page order: the used in order, then the
    // unused in unused, which are kept backwards (oldest first) so that a new
    // logo, the newest unused one, is added at the end without moving others.
    std::array<Order, CATEGORIES.size()> order;
    std::array<Order, CATEGORIES.size()> unused;
    // Every row is in and every order whole. Until then order holds the first
    // pages given ahead (of categories whose size is in first_total), and
    // loading the places of all rows of each category as they came.
    bool whole = true;
    std::array<std::int64_t, CATEGORIES.size()> first_total{};
    std::array<Order, CATEGORIES.size()> loading;
    // The ids of the rows of those first pages, sorted: the only rows a load sees twice.
    std::vector<std::int64_t> first_ids;

    State() { first_total.fill(-1); }

    std::string_view name(const Entry& e) const { return {text.data() + e.text, e.name_size}; }
    std::string_view uploader(const Entry& e) const { return {text.data() + e.text + e.name_size, e.uploader_size}; }
    std::string_view keywords(const Entry& e) const
    {
        return {text.data() + e.text + e.name_size + e.uploader_size, e.keywords_size};
    }
    std::string_view raw_hex(const Entry& e) const
    {
        return {text.data() + e.text + e.name_size + e.uploader_size + e.keywords_size, protocol::HEX_FIELD};
    }

    void append_hex_of(std::string& out, const Entry& e) const
    {
        if (e.flags & RAW_HEX)
            out.append(raw_hex(e));
        else
            append_hex(out, e.pixels);
    }

    std::uint64_t name_hash_at(std::uint32_t place) const { return name_hash(name(entries[place])); }
    std::uint64_t id_hash_at(std::uint32_t place) const { return id_hash(entries[place].id); }

    std::uint32_t place_of_name(std::string_view wanted) const
    {
        return by_name.find(name_hash(wanted), [&](std::uint32_t place) { return name(entries[place]) == wanted; });
    }
    std::uint32_t place_of_id(std::int64_t id) const
    {
        return by_id.find(id_hash(id), [&](std::uint32_t place) { return entries[place].id == id; });
    }

    void reserve(std::size_t about)
    {
        // A little over, for rows added while the count was being taken.
        const std::size_t room = about + about / 64 + 16;
        entries.reserve(room);
        by_name.reserve(room, [this](std::uint32_t p) { return name_hash_at(p); });
        by_id.reserve(room, [this](std::uint32_t p) { return id_hash_at(p); });
    }

    std::uint32_t store(const LogoRow& row)
    {
        if (entries.size() >= NONE || row.name.size() > UINT16_MAX || row.uploader.size() > UINT16_MAX
            || row.keywords.size() > UINT32_MAX)
            throw DatabaseError("logo " + row.name + " does not fit the catalog");
        Entry e{};
        e.id = row.id;
        e.count = row.count;
        e.created = row.created;
        e.text = text.size();
        e.name_size = static_cast<std::uint16_t>(row.name.size());
        e.uploader_size = static_cast<std::uint16_t>(row.uploader.size());
        e.keywords_size = static_cast<std::uint32_t>(row.keywords.size());
        e.category = static_cast<std::uint8_t>(row.category);
        text.append(row.name.data(), row.name.size());
        text.append(row.uploader.data(), row.uploader.size());
        text.append(row.keywords.data(), row.keywords.size());
        if (!read_pixels(row.hex, e.pixels)) {
            e.flags |= RAW_HEX;
            std::string hex = row.hex;
            hex.resize(protocol::HEX_FIELD, ' ');
            text.append(hex.data(), hex.size());
        }
        const auto place = static_cast<std::uint32_t>(entries.size());
        entries.push_back(e);
        by_name.insert(name_hash(row.name), place, [this](std::uint32_t p) { return name_hash_at(p); });
        by_id.insert(id_hash(row.id), place, [this](std::uint32_t p) { return id_hash_at(p); });
        return place;
    }

    // Most used first, then newest, then by name: a total order, since names are unique.
    bool before(std::uint32_t a, std::uint32_t b) const
    {
        const Entry& x = entries[a];
        const Entry& y = entries[b];
        if (x.count != y.count)
            return x.count > y.count;
        if (x.created != y.created)
            return x.created > y.created;
        return name(x) < name(y);
    }
    auto ordering() const
    {
        return [this](std::uint32_t a, std::uint32_t b) { return before(a, b); };
    }
    auto backwards() const
    {
        return [this](std::uint32_t a, std::uint32_t b) { return before(b, a); };
    }

    // Puts place where its count says, in its category's order.
    void put_in_order(std::uint32_t place)
    {
        const auto insert = [place](Order& list, const auto& less) {
            list.insert(static_cast<std::size_t>(std::upper_bound(list.begin(), list.end(), place, less) - list.begin()),
                        place);
        };
        const Entry& e = entries[place];
        if (e.count > 0)
            insert(order[e.category], ordering());
        else
            insert(unused[e.category], backwards());
    }

    // Moves place to where a higher count puts it, nearer the front of the pages.
    void raise(std::uint32_t place, std::int64_t count)
    {
        Entry& e = entries[place];
        Order& used = order[e.category];
        if (e.count > 0) {
            auto* const at = std::lower_bound(used.begin(), used.end(), place, ordering());
            e.count = count;
            std::rotate(std::upper_bound(used.begin(), at, place, ordering()), at, at + 1);
            return;
        }
        Order& list = unused[e.category];
        auto* const at = std::lower_bound(list.begin(), list.end(), place, backwards());
        e.count = count;
        if (count > 0) {
            list.erase(static_cast<std::size_t>(at - list.begin()));
            put_in_order(place);
        } else {
            std::rotate(at, at + 1, std::upper_bound(at + 1, list.end(), place, backwards()));
        }
    }

    LogoRow row_of(std::uint32_t place) const
    {
        const Entry& e = entries[place];
        LogoRow row{e.id, e.category, std::string(uploader(e)), std::string(name(e)), std::string(keywords(e)),
                    {}, e.count, e.created};
        row.hex.reserve(protocol::HEX_FIELD);
        append_hex_of(row.hex, e);
        return row;
    }
};

// The logos a search found, sorted as of a given order.
struct Catalog::Found {
    std::uint64_t added;
    std::uint64_t reordered;
    Order sorted;
};

// A list of logos, `total` in all, and where a page starts: the places of the
// first `head` in page order, then the places of the rest backwards.
struct Catalog::Slice {
    const std::uint32_t* places;
    std::int64_t head;
    const std::uint32_t* rest;
    std::int64_t rest_size;
    std::int64_t total;
    std::int64_t offset;

    // All of a list in page order.
    static Slice of(const Order& list, std::int64_t offset)
    {
        const auto size = static_cast<std::int64_t>(list.size());
        return {list.data(), size, nullptr, 0, size, offset};
    }

    std::uint32_t at(std::int64_t i) const { return i < head ? places[i] : rest[rest_size - 1 - (i - head)]; }
};

Catalog::Catalog() : serial_(++catalogs_made), state_(std::make_unique<State>())
{
    // Nothing is known before the first load: everything waits for it.
    state_->whole = false;
    load_ = Load::running;
}

Catalog::~Catalog() = default;

void Catalog::begin_load(std::size_t about)
{
    auto fresh = std::make_unique<State>();
    fresh->whole = false;
    fresh->reserve(about);
    std::unique_lock lock(mutex_);
    std::swap(state_, fresh);
    // Changes told before the load began stay pending: the loader's snapshot may have been
    // taken before they were committed. Applied twice, they change nothing.
    {
        std::lock_guard load_lock(load_mutex_);
        load_ = Load::running;
    }
    ++added_;
    ++reordered_;
    std::lock_guard found_lock(found_mutex_);
    found_.clear();
    // What was held before goes when fresh does, outside the lock.
}

void Catalog::first_page(int category, std::int64_t total, const std::vector<LogoRow>& rows)
{
    std::unique_lock lock(mutex_);
    State& s = *state_;
    const auto c = static_cast<std::size_t>(category);
    for (const auto& row : rows) {
        const auto known = s.place_of_id(row.id);
        s.order.at(c).push_back(known != NONE ? known : s.store(row));
        s.first_ids.insert(std::upper_bound(s.first_ids.begin(), s.first_ids.end(), row.id), row.id);
    }
    s.first_total.at(c) = total;
    // A page asked before its first page came waits only for this.
    {
        std::lock_guard load_lock(load_mutex_);
        ++firsts_given_;
    }
    load_done_.notify_all();
}

void Catalog::load(const LogoRow& row)
{
    std::unique_lock lock(mutex_);
    State& s = *state_;
    const auto known = std::binary_search(s.first_ids.begin(), s.first_ids.end(), row.id) ? s.place_of_id(row.id) : NONE;
    s.loading.at(static_cast<std::size_t>(row.category)).push_back(known != NONE ? known : s.store(row));
}

void Catalog::end_load()
{
    State& s = *state_;
    // Only the loader changes a state under load, so its rows can be sorted
    // while pages are read beside it.
    for (auto& list : s.loading)
        std::sort(list.begin(), list.end(), s.ordering());

    std::array<Order, CATEGORIES.size()> unused;
    for (std::size_t c = 0; c < CATEGORIES.size(); ++c) {
        auto& list = s.loading[c];
        const auto from = std::partition_point(list.begin(), list.end(),
                                               [&](std::uint32_t p) { return s.entries[p].count > 0; });
        std::reverse(from, list.end());
        unused[c].append(from, static_cast<std::size_t>(list.end() - from));
        list.truncate(static_cast<std::size_t>(from - list.begin()));
    }

    std::unique_lock lock(mutex_);
    for (std::size_t c = 0; c < CATEGORIES.size(); ++c) {
        s.order[c] = std::move(s.loading[c]);
        s.loading[c] = {};
    }
    s.unused = std::move(unused);
    s.whole = true;
    ++added_;
    ++reordered_;
    for (const auto& row : pending_rows_)
        apply_now(row);
    for (const auto& [name, count] : pending_counts_)
        raise_now(name, count);
    pending_rows_ = {};
    pending_counts_ = {};
    {
        std::lock_guard found_lock(found_mutex_);
        found_.clear();
    }
    {
        std::lock_guard load_lock(load_mutex_);
        load_ = Load::none;
    }
    load_done_.notify_all();
}

void Catalog::abandon_load()
{
    std::unique_lock lock(mutex_);
    {
        std::lock_guard load_lock(load_mutex_);
        if (load_ == Load::running)
            load_ = Load::failed;
    }
    load_done_.notify_all();
}

void Catalog::wait_for_load(Lock& lock, bool or_a_first_page) const
{
    // Read with mutex_ still held, so a first page given after the caller looked is not missed.
    std::uint64_t seen = 0;
    {
        std::lock_guard load_lock(load_mutex_);
        seen = firsts_given_;
    }
    lock.unlock();
    about_to_wait();
    {
        std::unique_lock load_lock(load_mutex_);
        load_done_.wait(load_lock, [&] {
            return load_ != Load::running || (or_a_first_page && firsts_given_ != seen);
        });
        if (load_ == Load::failed)
            throw Unavailable("the logos are still loading");
    }
    lock.lock();
}

void Catalog::apply(const std::vector<LogoRow>& rows)
{
    std::unique_lock lock(mutex_);
    if (!state_->whole) {
        pending_rows_.insert(pending_rows_.end(), rows.begin(), rows.end());
        return;
    }
    for (const auto& row : rows)
        apply_now(row);
}

void Catalog::apply_now(const LogoRow& row)
{
    State& s = *state_;
    const auto known = s.place_of_id(row.id);
    if (known != NONE) {
        raise(known, row.count);
        return;
    }
    s.put_in_order(s.store(row));
    ++added_;
}

void Catalog::raise_count(std::string_view name, std::int64_t count)
{
    std::unique_lock lock(mutex_);
    if (!state_->whole) {
        pending_counts_.emplace_back(name, count);
        return;
    }
    raise_now(name, count);
}

void Catalog::raise_now(std::string_view name, std::int64_t count)
{
    const auto place = state_->place_of_name(name);
    if (place != NONE)
        raise(place, count);
}

void Catalog::raise(std::uint32_t place, std::int64_t count)
{
    if (count <= state_->entries[place].count)
        return;
    state_->raise(place, count);
    ++reordered_;
}

std::string Catalog::render(const Slice& slice) const
{
    const auto span = page_span(slice.offset, slice.total);
    if (!span)
        return std::string(EMPTY_REPLY);
    const State& s = *state_;
    std::string reply = reply_head(span->page_no, span->page_count);
    std::size_t size = reply.size();
    for (auto i = span->first; i != span->end; ++i)
        size += s.entries[slice.at(i)].name_size + protocol::HEX_FIELD + 8;
    reply.reserve(size);
    for (auto i = span->first; i != span->end; ++i) {
        const Entry& e = s.entries[slice.at(i)];
        reply.append(s.name(e));
        reply += '*';
        s.append_hex_of(reply, e);
        reply += '*';
        char count[8];
        const auto end = std::to_chars(count, count + sizeof count, clamped_count(e.count)).ptr;
        reply.append(count, end);
        reply += ';';
    }
    return reply;
}

Catalog::Rows Catalog::rows_of(const Slice& slice) const
{
    Rows rows;
    const auto span = page_span(slice.offset, slice.total);
    if (!span)
        return rows;
    rows.page_no = span->page_no;
    rows.page_count = span->page_count;
    for (auto i = span->first; i != span->end; ++i)
        rows.rows.push_back(state_->row_of(slice.at(i)));
    return rows;
}

Catalog::Slice Catalog::page_slice(int category, std::int64_t offset, Lock& lock) const
{
    const auto c = static_cast<std::size_t>(category);
    for (;;) {
        const State& s = *state_;
        const Order& list = s.order.at(c);
        if (s.whole) {
            const Order& rest = s.unused.at(c);
            const auto head = static_cast<std::int64_t>(list.size());
            const auto rest_size = static_cast<std::int64_t>(rest.size());
            return {list.data(), head, rest.data(), rest_size, head + rest_size, offset};
        }
        // A first page given ahead serves while nothing has changed since the load began.
        if (s.first_total[c] >= 0 && pending_rows_.empty() && pending_counts_.empty()) {
            const auto span = page_span(offset, s.first_total[c]);
            if (!span || span->end <= static_cast<std::int64_t>(list.size()))
                return {list.data(), static_cast<std::int64_t>(list.size()), nullptr, 0, s.first_total[c], offset};
        }
        wait_for_load(lock, true);
    }
}

std::string Catalog::page(int category, std::int64_t offset) const
{
    const std::string key = reply_key("page " + std::to_string(category) + ' ' + std::to_string(offset));
    Lock lock(mutex_);
    if (const auto* reply = rendered(key))
        return *reply;
    auto reply = render(page_slice(category, offset, lock));
    remember(key, reply);
    return reply;
}

Catalog::Rows Catalog::page_rows(int category, std::int64_t offset) const
{
    Lock lock(mutex_);
    return rows_of(page_slice(category, offset, lock));
}

std::string Catalog::search(const std::vector<std::string>& words, std::optional<int> category,
                            std::int64_t offset, const FindIds& find_ids) const
{
    const std::string key = search_key(words, category);
    const std::string replied = reply_key("search " + std::to_string(offset) + ' ' + key);
    Lock lock(mutex_);
    if (const auto* reply = rendered(replied))
        return *reply;
    lock.unlock();
    const auto found = found_list(key, words, category, find_ids, lock);
    auto reply = render(Slice::of(found->sorted, offset));
    remember(replied, reply);
    return reply;
}

Catalog::Rows Catalog::search_rows(const std::vector<std::string>& words, std::optional<int> category,
                                   std::int64_t offset, const FindIds& find_ids) const
{
    Lock lock(mutex_, std::defer_lock);
    const auto found = found_list(search_key(words, category), words, category, find_ids, lock);
    return rows_of(Slice::of(found->sorted, offset));
}

std::optional<LogoRow> Catalog::find(std::string_view name) const
{
    Lock lock(mutex_);
    for (;;) {
        const State& s = *state_;
        const auto place = s.place_of_name(name);
        // While loading, a logo already in serves if nothing has changed since the load began.
        if (place != NONE && (s.whole || (pending_rows_.empty() && pending_counts_.empty())))
            return s.row_of(place);
        if (s.whole)
            return std::nullopt;
        wait_for_load(lock);
    }
}

std::shared_ptr<const Catalog::Found> Catalog::found_list(const std::string& key, const std::vector<std::string>& words,
                                                          std::optional<int> category, const FindIds& find_ids,
                                                          Lock& lock) const
{
    // Searches see every logo, so they wait for a load under way.
    const auto lock_whole = [&] {
        lock.lock();
        while (!state_->whole)
            wait_for_load(lock);
    };
    lock_whole();
    auto found = cached(key);
    if (!found) {
        // Requests for the same words wait for one answer from the database
        // rather than all asking it at once.
        about_to_wait();
        lock.unlock();
        std::lock_guard filling(fill_mutexes_[std::hash<std::string>{}(key) % fill_mutexes_.size()]);
        lock_whole();
        found = cached(key);
        if (!found) {
            // Counted before asking, so a logo added meanwhile makes this list stale.
            const std::uint64_t added = added_;
            lock.unlock();
            const auto ids = find_ids(words);
            lock_whole();
            const State& s = *state_;
            auto fresh = std::make_shared<Found>(Found{added, reordered_, {}});
            fresh->sorted.reserve(ids.size());
            for (const auto id : ids) {
                const auto place = s.place_of_id(id);
                // A row that is still on its way into the catalog is simply not found yet.
                if (place != NONE && (!category || s.entries[place].category == *category))
                    fresh->sorted.push_back(place);
            }
            std::sort(fresh->sorted.begin(), fresh->sorted.end(), s.ordering());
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
        const auto before = state_->ordering();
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

std::string Catalog::reply_key(const std::string& request) const { return std::to_string(serial_) + ' ' + request; }

const std::string* Catalog::rendered(const std::string& key) const
{
    if (!state_->whole)
        return nullptr;
    const auto it = rendered_here.find(key);
    return it != rendered_here.end() && it->second.version == added_ + reordered_ ? &it->second.reply : nullptr;
}

void Catalog::remember(const std::string& key, const std::string& reply) const
{
    if (!state_->whole)
        return;
    if (rendered_here.size() >= MAX_RENDERED)
        rendered_here.clear();
    rendered_here[key] = {added_ + reordered_, reply};
}

std::size_t Catalog::size() const
{
    Lock lock(mutex_);
    return state_->entries.size();
}

}  // namespace server
