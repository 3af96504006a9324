// The catalog against a plain model (rows sorted by the page order, replies
// built record by record): while a load streams in beside the requests, with
// changes arriving during it, and with texts and hex forms that do not fit
// the usual mould.
#include "catalog.h"
#include "protocol.h"
#include "waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <random>

using namespace server;

namespace {

LogoRow row(std::int64_t id, int category, std::int64_t count, std::int64_t created = 1000)
{
    std::string hex(252, '0');
    const std::string digits = std::to_string(id * 7919);
    hex.replace(0, digits.size(), digits);
    return {id, category, "up" + std::to_string(id), "L" + std::to_string(100000 + id), "kw" + std::to_string(id),
            hex, count, created};
}

// The rows of a category in page order, as the database's page index has them.
std::vector<LogoRow> sorted(std::vector<LogoRow> rows, int category)
{
    std::erase_if(rows, [&](const LogoRow& r) { return r.category != category; });
    std::sort(rows.begin(), rows.end(), [](const LogoRow& a, const LogoRow& b) {
        if (a.count != b.count)
            return a.count > b.count;
        if (a.created != b.created)
            return a.created > b.created;
        return a.name < b.name;
    });
    return rows;
}

std::string expected_page(const std::vector<LogoRow>& rows, int category, std::int64_t offset)
{
    const auto list = sorted(rows, category);
    const auto span = page_span(offset, static_cast<std::int64_t>(list.size()));
    if (!span)
        return std::string(EMPTY_REPLY);
    std::string reply = reply_head(span->page_no, span->page_count);
    for (auto i = span->first; i != span->end; ++i) {
        const auto& r = list[static_cast<std::size_t>(i)];
        reply += reply_record(r.name, r.hex, r.count);
    }
    return reply;
}

std::vector<LogoRow> first_page_of(const std::vector<LogoRow>& rows, int category)
{
    auto list = sorted(rows, category);
    list.resize(std::min<std::size_t>(list.size(), PAGE_SIZE));
    return list;
}

// Whether the call would have to wait for the load, asked as a network thread asks.
template <class Call>
bool waits(const Call& call)
{
    on_network_thread = true;
    bool waited = false;
    try {
        call();
    } catch (const WouldWait&) {
        waited = true;
    }
    on_network_thread = false;
    return waited;
}

const Catalog::FindIds NO_DATABASE = [](const std::vector<std::string>&) { return std::vector<std::int64_t>{}; };

// 80 logos in two categories, with ties in count and age, in no order.
std::vector<LogoRow> collection()
{
    std::vector<LogoRow> rows;
    for (int id = 1; id <= 80; ++id)
        rows.push_back(row(id, id % 3 == 0 ? 1 : 0, (id * 37) % 9, 1000 + (id * 13) % 5));
    return rows;
}

}  // namespace

TEST(CatalogLoad, FirstPagesServeAtOnceAndTheRestWhenTheLoadEnds)
{
    const auto rows = collection();
    Catalog catalog;
    catalog.begin_load(rows.size());
    catalog.first_page(0, static_cast<std::int64_t>(sorted(rows, 0).size()), first_page_of(rows, 0));

    EXPECT_EQ(catalog.page(0, 0), expected_page(rows, 0, 0));
    EXPECT_EQ(catalog.page(0, 5000), EMPTY_REPLY) << "the size given tells a page past the end";
    EXPECT_EQ(catalog.find(first_page_of(rows, 0)[3].name)->hex, first_page_of(rows, 0)[3].hex);
    EXPECT_TRUE(waits([&] { catalog.page(0, 25); }));
    EXPECT_TRUE(waits([&] { catalog.page(1, 0); })) << "no first page was given";
    EXPECT_TRUE(waits([&] { catalog.find("L100003"); })) << "a logo of a category still loading";
    EXPECT_TRUE(waits([&] { catalog.search({"kw"}, std::nullopt, 0, NO_DATABASE); }));

    // Off the network threads the same requests wait for the end.
    auto second_page = std::async(std::launch::async, [&] { return catalog.page(0, 25); });
    auto other = std::async(std::launch::async, [&] { return catalog.page_rows(1, 0); });
    for (const auto& r : rows)
        catalog.load(r);
    EXPECT_EQ(second_page.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    catalog.end_load();
    EXPECT_EQ(second_page.get(), expected_page(rows, 0, 25));
    EXPECT_EQ(other.get().rows.front().name, sorted(rows, 1).front().name);
    EXPECT_EQ(catalog.size(), rows.size()) << "the rows of the first pages are not held twice";
    for (int category = 0; category < 2; ++category)
        for (std::int64_t offset = 0; offset < 60; offset += 25)
            EXPECT_EQ(catalog.page(category, offset), expected_page(rows, category, offset));
}

TEST(CatalogLoad, APageAskedBeforeItsFirstPageCameIsAnsweredWhenItComes)
{
    const auto rows = collection();
    Catalog catalog;
    // Asked as soon as the server listens, before the load has even begun.
    auto early = std::async(std::launch::async, [&] { return catalog.page(1, 0); });
    catalog.begin_load(rows.size());
    catalog.first_page(0, static_cast<std::int64_t>(sorted(rows, 0).size()), first_page_of(rows, 0));
    EXPECT_EQ(early.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "not its category";
    catalog.first_page(1, static_cast<std::int64_t>(sorted(rows, 1).size()), first_page_of(rows, 1));
    EXPECT_EQ(early.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "waited for the whole load";
    for (const auto& r : rows)
        catalog.load(r);
    catalog.end_load();
    EXPECT_EQ(early.get(), expected_page(rows, 1, 0));
}

TEST(CatalogLoad, ChangesBeforeTheLoadHasBegunAreAppliedAtItsEnd)
{
    // An upload and a use answered while the loader has taken its snapshot but not yet
    // begun: the rows it reads know neither.
    const auto rows = collection();
    Catalog catalog;
    const LogoRow upload = row(200, 0, 3, 5000);
    catalog.apply({upload});
    catalog.raise_count(rows[1].name, 50);
    catalog.begin_load(rows.size());
    for (const auto& r : rows)
        catalog.load(r);
    catalog.end_load();

    auto expected = rows;
    expected.push_back(upload);
    expected[1].count = 50;
    EXPECT_EQ(catalog.size(), expected.size());
    for (int category = 0; category < 2; ++category)
        for (std::int64_t offset = 0; offset < 60; offset += 25)
            EXPECT_EQ(catalog.page(category, offset), expected_page(expected, category, offset));
}

TEST(CatalogLoad, ChangesDuringALoadAreAppliedAtItsEnd)
{
    auto rows = collection();
    Catalog catalog;
    catalog.begin_load(rows.size());
    catalog.first_page(0, static_cast<std::int64_t>(sorted(rows, 0).size()), first_page_of(rows, 0));
    for (std::size_t i = 0; i < rows.size() / 2; ++i)
        catalog.load(rows[i]);

    // An upload the load will not see, one it will see too, and uses of a
    // logo already in, of one still to come and of one on the first page.
    const LogoRow upload = row(200, 0, 3, 5000);
    catalog.apply({upload});
    catalog.apply({rows.back()});
    catalog.raise_count(rows[1].name, 50);
    catalog.raise_count(rows[rows.size() - 2].name, 60);
    catalog.raise_count(first_page_of(rows, 0).back().name, 70);
    EXPECT_TRUE(waits([&] { catalog.page(0, 0); })) << "the first page given is out of date";
    EXPECT_TRUE(waits([&] { catalog.find(rows[0].name); }));

    for (std::size_t i = rows.size() / 2; i < rows.size(); ++i)
        catalog.load(rows[i]);
    catalog.end_load();

    rows.push_back(upload);
    const auto raise = [&](const std::string& name, std::int64_t count) {
        for (auto& r : rows)
            if (r.name == name)
                r.count = count;
    };
    raise(rows[1].name, 50);
    raise(rows[rows.size() - 3].name, 60);
    raise(first_page_of(collection(), 0).back().name, 70);
    for (int category = 0; category < 2; ++category)
        for (std::int64_t offset = 0; offset < 60; offset += 25)
            EXPECT_EQ(catalog.page(category, offset), expected_page(rows, category, offset));
    EXPECT_EQ(catalog.size(), rows.size());
}

TEST(CatalogOrder, UploadsAndUsesKeepEveryPageInOrder)
{
    // New logos and uses of the used and the never used, with ties in age that
    // only the name breaks, checked page by page, across the page where the
    // used end and the unused begin. A count below zero is nowhere made, but
    // nothing keeps a database from holding one.
    std::mt19937 random(7);
    std::vector<LogoRow> rows;
    for (int id = 1; id <= 120; ++id)
        rows.push_back(row(id, id % 2, id % 11 == 0 ? -4 : id % 4 == 0 ? 0 : id % 7, 1000 + id % 6));
    Catalog catalog;
    catalog.begin_load(rows.size());
    for (const auto& r : rows)
        catalog.load(r);
    catalog.end_load();

    for (int step = 0; step < 150; ++step) {
        if (random() % 2) {
            const auto id = static_cast<std::int64_t>(rows.size()) + 1;
            // Mostly unused, as uploads are, but now and then one already used.
            const std::int64_t count = random() % 5 == 0 ? random() % 4 : 0;
            rows.push_back(row(id, static_cast<int>(random() % 2), count, 1000 + static_cast<std::int64_t>(random() % 8)));
            catalog.apply({rows.back()});
        } else {
            auto& r = rows[random() % rows.size()];
            r.count += 1 + static_cast<std::int64_t>(random() % 3);
            catalog.raise_count(r.name, r.count);
        }
        for (int category = 0; category < 2; ++category)
            for (std::int64_t offset = 0; offset <= static_cast<std::int64_t>(rows.size()); offset += PAGE_SIZE)
                ASSERT_EQ(catalog.page(category, offset), expected_page(rows, category, offset))
                    << "step " << step << ", category " << category << ", offset " << offset;
    }
}

TEST(CatalogLoad, ABrokenLoadFailsWhatWaitsForIt)
{
    Catalog catalog;
    catalog.begin_load(10);
    auto waiting = std::async(std::launch::async, [&] { return catalog.page(0, 0); });
    catalog.load(row(1, 0, 0));
    catalog.abandon_load();
    EXPECT_THROW(waiting.get(), Unavailable);
    EXPECT_THROW(catalog.find("L100002"), Unavailable);

    // The next load serves again.
    catalog.begin_load(1);
    catalog.load(row(1, 0, 0));
    catalog.end_load();
    EXPECT_EQ(catalog.page(0, 0), expected_page({row(1, 0, 0)}, 0, 0));
}

TEST(CatalogTexts, EveryTextAndHexFormComesBackAsStored)
{
    // Texts at their limits in characters of four bytes, names past ASCII,
    // and hex forms that are not 252 upper-case digits, which the catalog
    // cannot keep as pixels.
    std::string four_bytes;
    for (int i = 0; i < 256; ++i)
        four_bytes += "\xF0\x9F\x98\x80";
    std::vector<LogoRow> rows{row(1, 2, 5), row(2, 2, 5), row(3, 2, 4), row(4, 2, 4), row(5, 2, 3)};
    rows[0].uploader = four_bytes.substr(0, 64 * 4);
    rows[0].keywords = four_bytes;
    rows[1].name = "Łódź café";
    rows[1].keywords = "straße ñandú";
    rows[2].hex = std::string(126, 'a') + std::string(126, 'F');
    rows[3].hex = std::string(252, ' ');
    rows[4].uploader.clear();
    rows[4].keywords.clear();

    for (const bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "loaded" : "applied");
        Catalog catalog;
        catalog.begin_load(rows.size());
        if (loaded)
            for (const auto& r : rows)
                catalog.load(r);
        catalog.end_load();
        if (!loaded)
            catalog.apply(rows);
        EXPECT_EQ(catalog.page(2, 0), expected_page(rows, 2, 0));
        for (const auto& r : rows) {
            const auto found = catalog.find(r.name);
            ASSERT_TRUE(found) << r.name;
            EXPECT_EQ(std::tie(found->id, found->category, found->uploader, found->name, found->keywords, found->hex,
                               found->count, found->created),
                      std::tie(r.id, r.category, r.uploader, r.name, r.keywords, r.hex, r.count, r.created));
        }
        const auto page = catalog.page_rows(2, 0);
        ASSERT_EQ(page.rows.size(), rows.size());
        EXPECT_EQ(page.rows[0].keywords, rows[0].keywords);
    }
}

TEST(CatalogReplies, ARepliedPageOrSearchFollowsEveryChange)
{
    // Replies are kept rendered between requests; each change must show in the next one.
    auto rows = collection();
    Catalog catalog;
    catalog.begin_load(rows.size());
    for (const auto& r : rows)
        catalog.load(r);
    catalog.end_load();
    std::vector<std::int64_t> found_ids;
    const Catalog::FindIds finder = [&](const std::vector<std::string>&) { return found_ids; };
    for (const auto& r : rows)
        if (r.category == 0)
            found_ids.push_back(r.id);
    const auto search = [&] { return catalog.search({"L1"}, 0, 0, finder); };
    const auto check = [&](const char* after) {
        SCOPED_TRACE(after);
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(catalog.page(0, 0), expected_page(rows, 0, 0));
            EXPECT_EQ(catalog.page(0, 25), expected_page(rows, 0, 25));
            EXPECT_EQ(search(), expected_page(rows, 0, 0)) << "every logo of the category is found";
        }
    };
    check("the load");

    const LogoRow upload = row(300, 0, 99, 9000);
    found_ids.push_back(upload.id);
    catalog.apply({upload});
    rows.push_back(upload);
    check("an upload");

    const auto last = sorted(rows, 0).back().name;
    catalog.raise_count(last, 500);
    for (auto& r : rows)
        if (r.name == last)
            r.count = 500;
    check("a use that moves a logo to the front");

    catalog.raise_count(last, 501);
    for (auto& r : rows)
        if (r.name == last)
            r.count = 501;
    check("a use that changes a count and nothing else");

    // Another catalog on the same thread asked the same has replies of its own.
    Catalog other;
    other.begin_load(1);
    other.load(rows.front());
    other.end_load();
    EXPECT_EQ(other.page(0, 0), expected_page({rows.front()}, 0, 0));
}
