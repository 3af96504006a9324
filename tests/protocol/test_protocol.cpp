// The logo server's wire: the reply reader against a table of replies, the
// writer checked against the reader, the addresses for awkward user text, and
// the logo codes.
#include "protocol/addresses.h"
#include "protocol/categories.h"
#include "protocol/logo_code.h"
#include "protocol/reply.h"

#include <gtest/gtest.h>

#include <set>

using namespace protocol;

namespace {

// Two 252-character hex strings that differ at both ends; the "long hex cut" case shows the reader
// keeps exactly this many characters.
const std::string HEX_A = std::string(251, '0') + "8";
const std::string HEX_B = "F" + std::string(251, '0');

// Builds an expected record, padding hex with blanks to HEX_FIELD as the reader does, so "ABC" is
// expected as ABC followed by blanks.
WebLogo logo(std::string name, std::string hex, std::int16_t count)
{
    hex.resize(HEX_FIELD, ' ');
    return {std::move(name), count, std::move(hex)};
}
// The reader adds an entry like this for every piece that is not a full record, and for the empty
// piece after the last ';'.
const WebLogo BLANK{};
// Stands for a list left from an earlier read; the cases that read no piece expect it untouched.
const WebLogo OLD = logo("old", HEX_B, 9);

}  // namespace

TEST(Reply, ReadLikeTheOldReader)
{
    // Every case starts from page 7 of "9" with one old entry in the list.
    const struct {
        const char* what;
        std::string reply;
        // Number of ';'-separated pieces after the head; the list gets one entry per piece, so
        // "A*hex*3;" gives two pieces: the record and the empty tail.
        std::size_t parts;
        bool ok;
        std::int16_t page_no;
        std::string page_count;
        std::vector<WebLogo> list;
    } cases[] = {
        {"empty reply", "", 0, true, 0, "0", {OLD}},
        {"head only", "2*5*", 0, true, 0, "0", {OLD}},
        {"one record", "1*1*A*" + HEX_A + "*3;", 2, true, 1, "1", {logo("A", HEX_A, 3), BLANK}},
        {"two records", "2*5*A*" + HEX_A + "*3;B*" + HEX_B + "*0;", 3, true, 2, "5",
         {logo("A", HEX_A, 3), logo("B", HEX_B, 0), BLANK}},
        {"last record unclosed", "1*1*A*" + HEX_A + "*3;B*" + HEX_B + "*4", 2, true, 1, "1",
         {logo("A", HEX_A, 3), BLANK}},
        {"single record unclosed", "1*1*A*" + HEX_A + "*3", 1, true, 1, "1", {BLANK}},
        {"two ; in a row", "1*1*A*" + HEX_A + "*3;;B*" + HEX_B + "*4;", 4, true, 1, "1",
         {logo("A", HEX_A, 3), BLANK, logo("B", HEX_B, 4), BLANK}},
        {"leading zeros and signs", "0003*0004*A**007;B**-32768;C**+5;", 4, true, 3, "0004",
         {logo("A", "", 7), logo("B", "", -32768), logo("C", "", 5), BLANK}},
        {"empty hex keeps its count", "1*1*A**12;", 2, true, 1, "1", {logo("A", "", 12), BLANK}},
        {"part without *", "1*1*nothing here;", 2, true, 1, "1", {BLANK, BLANK}},
        {"name only", "1*1*Just a name;", 2, true, 1, "1", {BLANK, BLANK}},
        {"one * gives the name", "1*1*Name*;", 2, true, 1, "1", {WebLogo{"Name", 0, ""}, BLANK}},
        {"short hex padded", "1*1*A*ABC*1;", 2, true, 1, "1", {logo("A", "ABC", 1), BLANK}},
        {"long hex cut", "1*1*A*" + HEX_A + "FFFF*1;", 2, true, 1, "1", {logo("A", HEX_A, 1), BLANK}},
        {"no * at all", "abc;def", 2, true, 7, "9", {BLANK, BLANK}},
        {"one * only", "5*rest;", 2, true, 5, "9", {BLANK, BLANK}},
        {"page count kept as text", "1*many*A**1;", 2, true, 1, "many", {logo("A", "", 1), BLANK}},
        {"name may be empty or odd", "1*1***0;\xC5\x81\xC3\xB3" "d\xC5\xBA**2;", 3, true, 1, "1",
         {logo("", "", 0), logo("\xC5\x81\xC3\xB3" "d\xC5\xBA", "", 2), BLANK}},
        // Failures leave what was read before them.
        {"page number too big", "32768*2*A**1;", 0, false, 7, "9", {OLD}},
        {"page number not a number", "x*2*A**1;", 0, false, 7, "9", {OLD}},
        {"page number empty", "*2*A**1;", 0, false, 7, "9", {OLD}},
        {"page number with blank", " 1*2*A**1;", 0, false, 7, "9", {OLD}},
        {"count followed by *", "1*1*A**5*6;", 2, false, 1, "1", {logo("A", "", 0), BLANK}},
        {"count empty", "1*1*A*" + HEX_A + "*;", 2, false, 1, "1", {logo("A", HEX_A, 0), BLANK}},
        {"count too big", "1*1*A**32768;", 2, false, 1, "1", {logo("A", "", 0), BLANK}},
        {"fails part-way", "1*3*A*" + HEX_A + "*1;B*" + HEX_B + "*x;C**3;", 4, false, 1, "3",
         {logo("A", HEX_A, 1), logo("B", HEX_B, 0), BLANK, BLANK}},
        {"binary head", std::string("\0\xFF*\x01;", 5), 0, false, 7, "9", {OLD}},
        {"binary without *", std::string("\0\xFF\x01;\x02", 5), 2, true, 7, "9", {BLANK, BLANK}},
    };
    // Every case starts from the same page 7 of "9" and the list {OLD}, so a failing case shows
    // exactly what it left behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::int16_t page_no = 7;
        std::string page_count = "9";
        std::vector<WebLogo> list{OLD};
        // parse_reply writes the page number, page count and list in place and returns the piece
        // count and success.
        const auto read = parse_reply(c.reply, page_no, page_count, list);
        EXPECT_EQ(read.parts, c.parts);
        EXPECT_EQ(read.ok, c.ok);
        EXPECT_EQ(page_no, c.page_no);
        EXPECT_EQ(page_count, c.page_count);
        EXPECT_EQ(list, c.list);
    }
}

TEST(Reply, WhatTheServerWritesReadsBack)
{
    // The 5'000'000'000 count does not fit in 16 bits, so it is expected back as clamped_count
    // gives it.
    const std::vector<std::tuple<std::string, std::string, std::int64_t>> logos = {
        {"L123456", HEX_A, 0}, {"Łódź & Co", HEX_B, 32767}, {"Big", HEX_A, 5'000'000'000}, {"Neg", HEX_B, -3}};
    std::string reply = reply_head(3, 4);
    for (const auto& [name, hex, count] : logos)
        reply += reply_record(name, hex, count);

    std::int16_t page_no = 0;
    std::string page_count;
    std::vector<WebLogo> list;
    const auto read = parse_reply(reply, page_no, page_count, list);
    ASSERT_TRUE(read.ok);
    // One piece more than the records: the empty piece after the final ';'.
    ASSERT_EQ(read.parts, logos.size() + 1);
    EXPECT_EQ(page_no, 3);
    EXPECT_EQ(page_count, "4");
    for (std::size_t i = 0; i < logos.size(); ++i) {
        const auto& [name, hex, count] = logos[i];
        EXPECT_EQ(list[i], logo(name, hex, static_cast<std::int16_t>(clamped_count(count))));
    }
    EXPECT_EQ(list.back(), BLANK);

    list = {OLD};
    // EMPTY_REPLY reads as zero pieces and leaves the list as it was.
    EXPECT_EQ(parse_reply(EMPTY_REPLY, page_no, page_count, list).parts, 0u);
    EXPECT_EQ(list, std::vector<WebLogo>{OLD});
}

TEST(Reply, HeadThenRecordsLikeTheWhole)
{
    // The browser reads the head, decides, then reads the records.
    std::int16_t page_no = 0;
    std::string page_count;
    std::vector<WebLogo> list;
    const std::string reply = "4*4*A*" + HEX_A + "*1;";
    // parse_head sets the page number and count and hands back only the records part, so the
    // caller can decide before reading the records.
    const auto records = parse_head(reply, page_no, page_count);
    ASSERT_TRUE(records.has_value());
    EXPECT_EQ(page_no, 4);
    EXPECT_EQ(page_count, "4");
    EXPECT_EQ(count_parts(*records), 2u);
    EXPECT_TRUE(list.empty()) << "the head alone reads no record";
    EXPECT_TRUE(parse_records(*records, page_no, page_count, list).ok);
    EXPECT_EQ(list.size(), 2u);
    // 99999 is out of the 16-bit range, so the head is refused and page_no keeps its earlier 4.
    EXPECT_FALSE(parse_head("99999*1*", page_no, page_count).has_value());
    EXPECT_EQ(page_no, 4);
}

TEST(Reply, NumbersAndPageCounts)
{
    const struct {
        const char* text;
        std::optional<std::int16_t> value;
    } shorts[] = {
        {"0", 0}, {"00012", 12}, {"32767", 32767}, {"-32768", -32768}, {"+7", 7}, {"32768", {}},
        {"-32769", {}}, {"", {}}, {"-", {}}, {"+", {}}, {"+-1", {}}, {"--1", {}}, {" 1", {}}, {"1 ", {}},
        {"1.0", {}}, {"0x10", {}}, {"1e3", {}}, {"99999999999999999999", {}},
    };
    // to_short takes an optional sign and decimal digits, leading zeros allowed, within -32768 to
    // 32767; blanks, fractions, hex and exponents are refused.
    for (const auto& c : shorts)
        EXPECT_EQ(to_short(c.text), c.value) << '"' << c.text << '"';

    const struct {
        const char* count;
        std::int16_t page_no;
        bool equal;
    } pages[] = {
        {"3", 3, true}, {"003", 3, true}, {"3", 2, false}, {"3.0", 3, true}, {"", 0, false},
        {"x", 0, false}, {"3x", 3, false}, {"0", 0, true}, {"99999", 32767, false},
    };
    // The count text is compared by value, so "003" and "3.0" both equal page 3, but "3x", an
    // empty count and "99999" against 32767 do not.
    for (const auto& c : pages)
        EXPECT_EQ(page_count_equals(c.count, c.page_no), c.equal) << '"' << c.count << "\" vs " << c.page_no;
}

TEST(Addresses, UserTextIsEncodedAndTheRestIsNot)
{
    const struct {
        const char* keyword;
        const char* path;
    } searches[] = {
        {"", "/down.php?od_poz=0&cat=Nature"},
        {" ", "/down.php?od_poz=0&cat=None&str=%20"},
        {"kiss me", "/down.php?od_poz=0&cat=None&str=kiss%20me"},
        {"rock & roll", "/down.php?od_poz=0&cat=None&str=rock%20%26%20roll"},
        {"#1", "/down.php?od_poz=0&cat=None&str=%231"},
        {"100%", "/down.php?od_poz=0&cat=None&str=100%25"},
        {"a+b=c?", "/down.php?od_poz=0&cat=None&str=a%2Bb%3Dc%3F"},
        {"Łódź", "/down.php?od_poz=0&cat=None&str=%C5%81%C3%B3d%C5%BA"},
        {"safe-._~", "/down.php?od_poz=0&cat=None&str=safe-._~"},
    };
    // Only user text is percent-encoded, as UTF-8 bytes with -._~ left alone; an empty keyword
    // searches the category, any other keyword searches under cat=None.
    for (const auto& c : searches)
        EXPECT_EQ(search_path(0, c.keyword, "Nature"), c.path) << '"' << c.keyword << '"';
    // The first argument becomes od_poz, here an offset of 75.
    EXPECT_EQ(search_path(75, "", "Sport"), "/down.php?od_poz=75&cat=Sport");

    EXPECT_EQ(usage_path("Kiss & Tell #2"), "/used.php?name=Kiss%20%26%20Tell%20%232");
    EXPECT_EQ(usage_path("L123456"), "/used.php?name=L123456");

    // Only the sender and key text are encoded; the category, name and hex data are inserted as
    // given.
    const std::string zeros(252, '0');
    EXPECT_EQ(upload_path("Other", "", "L000001", "", zeros),
              "/add.php?cat=Other&from=&name=L000001&key=&data=" + zeros);
    EXPECT_EQ(upload_path("Party", "Anna & Bob", "L123456", "sun, beach; 50%", HEX_B),
              "/add.php?cat=Party&from=Anna%20%26%20Bob&name=L123456&key=sun%2C%20beach%3B%2050%25&data=" + HEX_B);
}

TEST(Categories, SevenRowsInTheOrderOfTheWindows)
{
    const char* words[] = {"Party", "Love", "Mobile", "Nature", "Erotica", "Sport", "Other"};
    const char* controls[] = {"Option1", "Option2", "Option3", "Option4", "Option5", "Option7", "Option6"};
    // A row's index is its category number; Sport uses Option7 and Other uses Option6, the reverse
    // of the table order.
    for (std::size_t i = 0; i < CATEGORY_TABLE.size(); ++i) {
        EXPECT_EQ(CATEGORY_TABLE[i].word, words[i]);
        EXPECT_EQ(CATEGORY_WORDS[i], words[i]);
        EXPECT_EQ(CATEGORY_TABLE[i].control, controls[i]);
        EXPECT_EQ(find_category(words[i]), static_cast<int>(i));
    }
    // Captions keep doubled ampersands, and the upload caption differs in where they sit and in
    // its trailing blank.
    EXPECT_EQ(CATEGORY_TABLE[0].browser_caption, "Party && Fun");
    EXPECT_EQ(CATEGORY_TABLE[0].upload_caption, "Party &&Fun ");
    EXPECT_EQ(CATEGORY_TABLE[5].browser_caption, "Sport && Marks");
    // The default category is the last row, Other.
    EXPECT_EQ(find_category(DEFAULT_CATEGORY), 6);
    // Lookup matches the exact word only, so captions, other cases and "None" find nothing.
    for (const char* other : {"None", "sport", "Sport && Marks", ""})
        EXPECT_FALSE(find_category(other)) << other;
}

TEST(LogoCode, LAndSixDigitsDrawnAfresh)
{
    // The same number always gives the same code; only new_logo_code draws a fresh one.
    EXPECT_EQ(logo_code(42), logo_code(42));
    std::set<std::string> codes;
    for (int i = 0; i < 200; ++i) {
        const std::string code = new_logo_code();
        EXPECT_TRUE(is_logo_code(code)) << code;
        codes.insert(code);
    }
    // A million codes: two hundred drawn in a row all but never repeat.
    EXPECT_GE(codes.size(), 199u);
    std::set<char> digits;
    for (const auto& code : codes)
        digits.insert(code.begin() + 1, code.end());
    // All ten digits appear across the drawn codes, so no digit position is stuck.
    EXPECT_EQ(digits.size(), 10u);
    // A code is an upper-case L followed by exactly six digits.
    for (const char* bad : {"", "L12345", "L1234567", "l123456", "L12345a", "L 12345"})
        EXPECT_FALSE(is_logo_code(bad)) << bad;
}

TEST(Upload, AcceptedOnlyOnOk)
{
    // A 200 or 201 status counts as accepted only when the body is exactly "OK"; 409 and 500 are
    // refused even with that body.
    EXPECT_TRUE(upload_accepted(200, "OK"));
    EXPECT_TRUE(upload_accepted(201, "OK"));
    EXPECT_FALSE(upload_accepted(200, "OK\n"));
    EXPECT_FALSE(upload_accepted(200, ""));
    EXPECT_FALSE(upload_accepted(200, "Error"));
    EXPECT_FALSE(upload_accepted(409, "OK"));
    EXPECT_FALSE(upload_accepted(500, "OK"));
    // The refusal reason is the body's first line, trimmed of blanks; an empty first line gives an
    // empty reason.
    EXPECT_EQ(refusal_reason("name L123456 is already taken\n"), "name L123456 is already taken");
    EXPECT_EQ(refusal_reason("  first line \r\nsecond\n"), "first line");
    EXPECT_EQ(refusal_reason("\nsecond"), "");
    EXPECT_EQ(refusal_reason(""), "");
}
