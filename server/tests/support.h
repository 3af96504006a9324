// Helpers shared by the server tests: scratch folders, a reply reader that
// follows the editor's grammar, and requests to a server on loopback.
#pragma once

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

struct Record {
    std::string name;
    std::string hex;
    int count;
};

struct Page {
    int page_no = 0;
    int page_count = 0;
    std::vector<Record> records;
};

// Reads a search reply the way the editor does and fails the test on anything
// the editor would stumble over: figures outside 16 bits, a name or a field
// holding a separator, a record not closed by ";".
inline Page parse_reply(const std::string& reply)
{
    const auto short_int = [](const std::string& text) {
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << text;
        const long v = text.empty() ? 0 : std::stol(text);
        EXPECT_LE(v, 32767) << text;
        return static_cast<int>(v);
    };
    Page page;
    const auto star1 = reply.find('*');
    const auto star2 = star1 == std::string::npos ? star1 : reply.find('*', star1 + 1);
    if (star2 == std::string::npos) {
        ADD_FAILURE() << "no page head in: " << reply;
        return page;
    }
    page.page_no = short_int(reply.substr(0, star1));
    page.page_count = short_int(reply.substr(star1 + 1, star2 - star1 - 1));
    std::string rest = reply.substr(star2 + 1);
    if (rest.empty()) {
        EXPECT_EQ(reply, "0*0*") << "a reply without records";
        return page;
    }
    EXPECT_EQ(rest.back(), ';') << "the last record is not closed";
    std::size_t start = 0;
    while (start < rest.size()) {
        const auto end = rest.find(';', start);
        if (end == std::string::npos)
            break;
        const std::string part = rest.substr(start, end - start);
        start = end + 1;
        const auto a = part.find('*');
        const auto b = a == std::string::npos ? a : part.find('*', a + 1);
        if (b == std::string::npos || part.find('*', b + 1) != std::string::npos) {
            ADD_FAILURE() << "record is not name*hex*count: " << part;
            continue;
        }
        Record r{part.substr(0, a), part.substr(a + 1, b - a - 1), short_int(part.substr(b + 1))};
        EXPECT_FALSE(r.name.empty());
        EXPECT_EQ(r.hex.size(), 252u);
        EXPECT_EQ(r.hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        page.records.push_back(std::move(r));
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
inline std::string encode(const std::string& text)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += HEX[u >> 4];
            out += HEX[u & 0xF];
        }
    }
    return out;
}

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
