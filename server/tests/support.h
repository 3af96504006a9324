// Helpers shared by the server tests: scratch folders, the editor's reply
// reader with the checks a server's reply must pass, and requests to a server on loopback.
#pragma once

#include "protocol/addresses.h"
#include "protocol/reply.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace support {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "mosaicon-server-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

using Record = protocol::WebLogo;

struct Page {
    int page_no = 0;
    int page_count = 0;
    std::vector<Record> records;
};

// Reads a search reply with the editor's own reader and fails the test on
// anything the editor would stumble over or read differently from what was
// meant: a figure outside 16 bits, a blank or partial record, a record not
// closed by ";", a hex form that is not 252 upper-case digits.
inline Page parse_reply(const std::string& reply)
{
    Page page;
    std::int16_t page_no = -1;
    std::string page_count = "-1";
    const auto read = protocol::parse_reply(reply, page_no, page_count, page.records);
    EXPECT_TRUE(read.ok) << reply;
    page.page_no = page_no;
    const auto count = protocol::to_short(page_count);
    EXPECT_TRUE(count.has_value()) << "page count " << page_count;
    page.page_count = count.value_or(-1);
    if (read.parts == 0) {
        EXPECT_EQ(reply, protocol::EMPTY_REPLY) << "a reply without records";
        return page;
    }
    EXPECT_EQ(reply.back(), ';') << "the last record is not closed";
    page.records.pop_back();  // the blank entry after the last ";"
    for (const auto& r : page.records) {
        EXPECT_FALSE(r.name.empty()) << "blank record in " << reply;
        EXPECT_EQ(r.hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << r.name;
        EXPECT_GE(r.count, 0) << r.name;
    }
    EXPECT_LE(page.records.size(), 25u);
    EXPECT_GE(page.page_no, 1);
    EXPECT_LE(page.page_no, page.page_count);
    return page;
}

inline std::vector<std::string> names(const Page& page)
{
    std::vector<std::string> out;
    for (const auto& r : page.records)
        out.push_back(r.name);
    return out;
}

// Percent-encodes a query value as the editor does.
inline std::string encode(const std::string& text) { return protocol::percent_encode(text); }

// A valid hex form, different for each seed.
inline std::string hex_of(int seed)
{
    std::string hex(252, '0');
    const std::string digits = std::to_string(seed);
    hex.replace(0, digits.size(), digits);
    return hex;
}

struct Reply {
    int status = 0;
    std::string body;
};

inline Reply get(httplib::Client& client, const std::string& target)
{
    const auto res = client.Get(target);
    if (!res) {
        ADD_FAILURE() << "no reply to " << target << ": " << httplib::to_string(res.error());
        return {};
    }
    return {res->status, res->body};
}

}  // namespace support
