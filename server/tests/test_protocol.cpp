// The wire rules on their own: parameter checks, page arithmetic, the
// command line and the sample logos.
#include "model/logo.h"
#include "options.h"
#include "protocol.h"
#include "samples.h"
#include "storage.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace server;

TEST(Offset, AcceptsDigitsOnlyAndSaturatesPastTheLastPage)
{
    const struct {
        const char* text;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"0", 0},
        {"25", 25},
        {"0025", 25},
        {"819174", 819174},  // last logo of page 32767
        {"819175", OFFSET_BEYOND},
        {"99999999999999999999999999", OFFSET_BEYOND},
        {"", std::nullopt},
        {"-25", std::nullopt},
        {"+25", std::nullopt},
        {" 25", std::nullopt},
        {"25 ", std::nullopt},
        {"2.5", std::nullopt},
        {"0x19", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_offset(c.text), c.expected) << '"' << c.text << '"';
}

TEST(PageSpan, PagesOf25AndNumbersTheEditorCanRead)
{
    const struct {
        std::int64_t offset, total;
        std::optional<std::int64_t> first, end, page_no, page_count;
    } cases[] = {
        {0, 25, 0, 25, 1, 1},
        {25, 25, {}, {}, {}, {}},
        {0, 26, 0, 25, 1, 2},
        {25, 26, 25, 26, 2, 2},
        {25, 50, 25, 50, 2, 2},
        {50, 50, {}, {}, {}, {}},
        {10, 50, 10, 35, 1, 2},  // offsets need not be page starts
        {0, 0, {}, {}, {}, {}},
        {-1, 50, {}, {}, {}, {}},
        {819150, 900000, 819150, 819175, 32767, 36000},
        {819175, 900000, {}, {}, {}, {}},  // page 32768 does not fit
        {OFFSET_BEYOND, 900000, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        const auto span = page_span(c.offset, c.total);
        SCOPED_TRACE(std::to_string(c.offset) + " of " + std::to_string(c.total));
        ASSERT_EQ(span.has_value(), c.first.has_value());
        if (span) {
            EXPECT_EQ(span->first, *c.first);
            EXPECT_EQ(span->end, *c.end);
            EXPECT_EQ(span->page_no, *c.page_no);
            EXPECT_EQ(span->page_count, *c.page_count);
        }
    }
}

TEST(Categories, SevenWordsAnyCase)
{
    EXPECT_EQ(category_index("Party"), 0);
    EXPECT_EQ(category_index("sport"), 5);
    EXPECT_EQ(category_index("OTHER"), 6);
    for (const char* bad : {"", "None", "Parties", "Party ", "Sport && Marks", "Fun"})
        EXPECT_FALSE(category_index(bad)) << bad;
    EXPECT_TRUE(is_no_category("None"));
    EXPECT_TRUE(is_no_category("none"));
    EXPECT_FALSE(is_no_category("Non"));
    EXPECT_FALSE(is_no_category("Other"));
}

TEST(Upload, HexChecks)
{
    const std::string good(252, 'A');
    EXPECT_TRUE(is_logo_hex(good));
    EXPECT_TRUE(is_logo_hex(std::string(126, '0') + std::string(126, 'F')));
    const std::string bad[] = {
        std::string(251, '0'),
        std::string(253, '0'),
        std::string(251, '0') + "a",  // lower case
        std::string(251, '0') + "G",
        std::string(251, '0') + " ",
        std::string(125, '0') + '\0' + std::string(126, '0'),
        "",
    };
    for (const auto& hex : bad)
        EXPECT_FALSE(is_logo_hex(hex)) << hex.size() << " characters";
}

TEST(Upload, FreeTextKeepsTheReplyGrammarAndItsLimit)
{
    const struct {
        std::string text;
        bool ok;
    } cases[] = {
        {"", true},
        {"Anna & Bob, 2003!", true},
        {"Ünïcödé ŁÓDŹ 日本", true},
        {std::string(64, 'x'), true},
        {std::string(65, 'x'), false},
        {std::string(32, 'x') + std::string(16, '\xC3') , false},  // lead bytes without their tail
        {"\xC3\xA9" + std::string(63, 'x'), true},                 // 64 characters in 65 bytes
        {"a*b", false},
        {"a;b", false},
        {"tab\there", false},
        {"line\nbreak", false},
        {std::string("nul\0x", 5), false},
        {"\x7F", false},
        {"\xC0\xAF", false},          // overlong "/"
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xE2\x82", false},          // cut short
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_problem(c.text, 64).empty(), c.ok) << c.text;
}

TEST(Keywords, TextIsCutIntoPlainWords)
{
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"love", {"love"}},
        {"  Love  Kiss ", {"Love", "Kiss"}},
        {"rock'n'roll", {"rock", "n", "roll"}},
        // Query syntax of every kind ends up as plain words or nothing.
        {"a\" OR name:b* NEAR(c d) -e ^f", {"a", "OR", "name", "b", "NEAR", "c", "d", "e", "f"}},
        {"'); DROP TABLE logos; --", {"DROP", "TABLE", "logos"}},
        {"sun:* & !moon | 'x'", {"sun", "moon", "x"}},
        {"Łódź", {"Łódź"}},
        {"", {}},
        {"   ", {}},
        {"*;&-\"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyword_words(c.text), c.words) << c.text;
}

TEST(Keywords, AFewWordsOfTwoCharactersOrMore)
{
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"", true},
        {"ab cd ef gh ij kl mn op", true},     // eight words
        {"ab cd ef gh ij kl mn op qr", false},  // nine
        {"ab,cd;ef*gh&ij-kl/mn.op+qr", false},  // nine, whatever stands between them
        {"love a", false},
        {"7", false},
        {"Łó", true},  // characters, not bytes
        {"\xC5", false},
        {" - * ", true},  // no word at all
    };
    for (const auto& c : cases) {
        const auto problem = search_words_problem(keyword_words(c.text));
        EXPECT_EQ(problem.empty(), c.ok) << c.text << ": " << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos);
    }
}

TEST(Options, DefaultsAndEveryForm)
{
    const auto parse = [](std::vector<std::string_view> args) { return parse_options(args); };

    const auto defaults = std::get<Options>(parse({}));
    EXPECT_EQ(defaults.db, "logos.db");
    EXPECT_EQ(defaults.listen, "127.0.0.1");
    EXPECT_EQ(defaults.port, 8350);
    EXPECT_TRUE(defaults.seed);
    EXPECT_FALSE(defaults.help);
    EXPECT_FALSE(defaults.limits.limit_loopback);

    const auto given = std::get<Options>(parse({"--db", "x.db", "--listen=0.0.0.0", "--port", "0", "--threads=7",
                                                "--no-seed", "--help", "--request-timeout", "3", "--idle-timeout=2",
                                                "--max-connections", "500", "--client-connections", "0",
                                                "--client-rate=5", "--limit-loopback"}));
    EXPECT_EQ(given.db, "x.db");
    EXPECT_EQ(given.listen, "0.0.0.0");
    EXPECT_EQ(given.port, 0);
    EXPECT_EQ(given.threads, 7);
    EXPECT_FALSE(given.seed);
    EXPECT_TRUE(given.help);
    EXPECT_EQ(given.limits.request_time, std::chrono::seconds(3));
    EXPECT_EQ(given.limits.idle_time, std::chrono::seconds(2));
    EXPECT_EQ(given.limits.max_connections, 500);
    EXPECT_EQ(given.limits.client_connections, 0);
    EXPECT_EQ(given.limits.client_rate, 5);
    EXPECT_TRUE(given.limits.limit_loopback);

    // A URI picks PostgreSQL, through either option.
    for (const auto& args : std::vector<std::vector<std::string_view>>{{"--db", "postgresql://u@db/logos"},
                                                                        {"--db-uri=postgresql://u@db/logos"}})
        EXPECT_EQ(std::get<Options>(parse(args)).db, "postgresql://u@db/logos");

    const std::vector<std::vector<std::string_view>> wrong = {
        {"--port"},          {"--port", "65536"}, {"--port", "-1"},  {"--port", "80x"}, {"--threads", "0"},
        {"--db="},           {"--listen", ""},    {"--verbose"},     {"logos.db"},      {"--no-seed=1"},
        {"--db-uri", "logos.db"},
        {"--request-timeout", "0"}, {"--idle-timeout", "1.5"}, {"--max-connections", "0"},
        {"--client-rate", "-1"}, {"--client-connections"}, {"--limit-loopback=1"},
    };
    for (const auto& args : wrong)
        EXPECT_TRUE(std::holds_alternative<std::string>(parse(args))) << args.front();

    EXPECT_NE(usage().find("--db FILE"), std::string::npos);

    // Balancers are named by address, as many as there are.
    const auto proxies = std::get<Options>(parse({"--trusted-proxy", "10.0.0.5", "--trusted-proxy=::1"}));
    EXPECT_EQ(proxies.limits.trusted_proxies, (std::vector<std::string>{"10.0.0.5", "::1"}));
    EXPECT_TRUE(defaults.limits.trusted_proxies.empty());
    for (const auto& args : std::vector<std::vector<std::string_view>>{
             {"--trusted-proxy"}, {"--trusted-proxy", "proxy.example"}, {"--trusted-proxy=10.0.0.0/8"}})
        EXPECT_TRUE(std::holds_alternative<std::string>(parse(args))) << args.back();
}

TEST(Storage, PlacesPickTheEngineAndLogsHidePasswords)
{
    const struct {
        const char* where;
        bool uri;
        const char* shown;
    } cases[] = {
        {"logos.db", false, "logos.db"},
        {"postgresql.db", false, "postgresql.db"},
        {"postgresql://db.example/logos", true, "postgresql://db.example/logos"},
        {"postgres://anna:s3cret@db:5433/logos", true, "postgres://anna:***@db:5433/logos"},
        {"postgresql://anna@/logos?host=/run/pg&password=s3cret&sslmode=off", true,
         "postgresql://anna@/logos?host=/run/pg&password=***&sslmode=off"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_database_uri(c.where), c.uri) << c.where;
        EXPECT_EQ(describe_place(c.where), c.shown);
    }
}

TEST(Samples, AFewDozenValidDistinctLogosPerCategory)
{
    const auto rows = sample_logos(1234);
    std::map<int, int> per_category;
    std::set<std::string> names, pictures;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(is_logo_hex(row.hex));
        EXPECT_TRUE(text_problem(row.name, 64).empty());
        EXPECT_TRUE(text_problem(row.keywords, MAX_KEYWORD_CHARS).empty());
        EXPECT_FALSE(is_logo_code(row.name)) << "leaves every code free for uploads";
        // The editor takes the name as its file name and guesses a format from ".nol" and the like.
        EXPECT_EQ(row.name.find('.'), std::string::npos);
        EXPECT_EQ(row.created, 1234);
        EXPECT_TRUE(names.insert(row.name).second) << "name used twice";
        EXPECT_TRUE(pictures.insert(row.hex).second) << "picture used twice";
        const auto bits = logo::from_hex_to_bin(row.hex);
        EXPECT_NE(bits.find('1'), std::string::npos) << "blank picture";
        EXPECT_NE(bits.find('0'), std::string::npos) << "solid picture";
        ++per_category[row.category];
    }
    ASSERT_EQ(per_category.size(), CATEGORIES.size());
    for (const auto& [category, n] : per_category) {
        EXPECT_GE(n, 24) << CATEGORIES[static_cast<std::size_t>(category)];
        EXPECT_LE(n, 60) << CATEGORIES[static_cast<std::size_t>(category)];
    }
}
