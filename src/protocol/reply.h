// The reply of a search: page number, "*", page count, "*", then records
// "name*hex*count;". Built here for the server and read here for the editor,
// so both sides follow one grammar.
//
// The reading is lenient in the old way: a malformed part gives a blank or
// partial record rather than an error, and only a page number or a count that
// is no 16-bit integer stops it, leaving what was read before in place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

inline constexpr std::int64_t PAGE_SIZE = 25;
inline constexpr std::size_t HEX_FIELD = 252;

// One logo of a reply. A blank record has an empty name, count 0 and no hex digit.
struct WebLogo {
    std::string name;
    std::int16_t count = 0;
    std::string hex;  // the 252-character field: cut at 252, padded with blanks when set

    bool operator==(const WebLogo&) const = default;
};

// ---- Building ----

// Counts go out clamped to what a reader's 16-bit integer holds.
std::int64_t clamped_count(std::int64_t count);
std::string reply_record(std::string_view name, std::string_view hex, std::int64_t count);
std::string reply_head(std::int64_t page_no, std::int64_t page_count);
// The reply that carries no logo.
inline constexpr std::string_view EMPTY_REPLY = "0*0*";

// ---- Reading ----

// A whole decimal number in the 16-bit signed range, leading zeros and a sign
// allowed; nothing else, not even blanks.
std::optional<std::int16_t> to_short(std::string_view text);

// The page count is kept as text and compared by its numeric value; a text that
// is no number equals no page number.
bool page_count_equals(std::string_view page_count, std::int16_t page_no);

// Takes the page figures off the front of a reply. Each is read only when a "*"
// follows it; a figure without one keeps its old value. Returns the records
// text, or nullopt when the page number is no 16-bit integer (nothing is set then).
std::optional<std::string_view> parse_head(std::string_view reply, std::int16_t& page_no, std::string& page_count);

// Parts of the records text cut at every ";": k separators give k + 1 parts,
// and an empty text none.
std::size_t count_parts(std::string_view records);

struct RecordsRead {
    std::size_t parts = 0;  // as count_parts
    bool ok = true;         // false when a count was no 16-bit integer
};

// Reads the records text. With no parts both figures become 0 and the list is
// left alone. Otherwise the list becomes one blank record per part and all parts
// but the last are read into it, in order, stopping at a bad count.
RecordsRead parse_records(std::string_view records, std::int16_t& page_no, std::string& page_count,
                          std::vector<WebLogo>& logo_list);

// The whole reading: parse_head, then parse_records.
RecordsRead parse_reply(std::string_view reply, std::int16_t& page_no, std::string& page_count,
                        std::vector<WebLogo>& logo_list);

// ---- The upload's answer ----

// An upload is done only when the server answers 2xx with the body "OK".
inline constexpr std::string_view UPLOAD_OK = "OK";
bool upload_accepted(int http_status, std::string_view body);

// The first line of a refusal, without its line end and trimmed of blanks.
std::string refusal_reason(std::string_view body);

}  // namespace protocol
