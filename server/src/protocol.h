// The server's side of the wire rules: parameter checks and page arithmetic,
// kept apart from sockets and storage so they can be tested alone. The
// categories, the reply grammar and the logo code are the editor's own
// (src/protocol), so both ends follow one definition.
#pragma once

#include "protocol/categories.h"
#include "protocol/logo_code.h"
#include "protocol/reply.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

using protocol::clamped_count;
using protocol::EMPTY_REPLY;
using protocol::is_logo_code;
using protocol::PAGE_SIZE;
using protocol::reply_head;
using protocol::reply_record;

// The editor reads page numbers and counts as 16-bit signed integers.
inline constexpr std::int64_t MAX_SHORT = INT16_MAX;
inline constexpr std::size_t MAX_UPLOADER_CHARS = 64;
inline constexpr std::size_t MAX_KEYWORD_CHARS = 256;

// The seven category words, in the order of the editor's option buttons.
inline constexpr const auto& CATEGORIES = protocol::CATEGORY_WORDS;
inline constexpr std::string_view NO_CATEGORY = protocol::KEYWORD_CATEGORY;

// The text with its ASCII letters in lower case, the way category words and
// search words ignore case.
std::string lower_case(std::string_view text);

// Index into CATEGORIES of a category word, ignoring case.
std::optional<int> category_index(std::string_view word);

// "None", the word of a keyword search, in any case.
bool is_no_category(std::string_view word);

// od_poz: decimal digits only. An offset too large for any page number the
// editor can read comes back as OFFSET_BEYOND rather than as an error.
inline constexpr std::int64_t OFFSET_BEYOND = INT64_MAX;
std::optional<std::int64_t> parse_offset(std::string_view text);

// Exactly 252 upper-case hexadecimal digits.
bool is_logo_hex(std::string_view text);

// Well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool is_utf8(std::string_view text);

// Why free text cannot be stored (empty when it can): valid UTF-8, at most
// max_chars characters, no control characters, and none of the reply's
// separators "*" and ";".
std::string text_problem(std::string_view text, std::size_t max_chars);

// Characters of UTF-8 text, counting every lead byte; malformed text counts roughly.
std::size_t char_count(std::string_view text);

// The words of a keyword search, each to be matched as a prefix: the text cut
// at anything but letters and digits (any byte past ASCII counts as a letter),
// so no word holds query syntax.
std::vector<std::string> keyword_words(std::string_view text);

// A search's cost grows with its words and with how many index terms each one
// begins, so a search is held to a few words that are not too short.
inline constexpr std::size_t MAX_SEARCH_WORDS = 8;
inline constexpr std::size_t MIN_SEARCH_WORD_CHARS = 2;

// Why the words cannot be searched for (empty when they can).
std::string search_words_problem(const std::vector<std::string>& words);

// Where a page starts among `total` results; nullopt when the page would be
// empty or its number would not fit the editor's integers.
struct PageSpan {
    std::int64_t first;
    std::int64_t end;
    std::int64_t page_no;
    std::int64_t page_count;
};
std::optional<PageSpan> page_span(std::int64_t offset, std::int64_t total);

}  // namespace server
