#include "protocol.h"

#include "model/logo.h"

#include <algorithm>

namespace server {

namespace {

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_word(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the UTF-8 sequence starting at s[i], or 0 when it is malformed
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t utf8_length(std::string_view s, std::size_t i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80)
        return 1;
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07u;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0u) != 0x80u)
            return 0;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || surrogate || cp > 0x10FFFF)
        return 0;
    return len;
}

}  // namespace

std::string lower_case(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

std::optional<int> category_index(std::string_view word)
{
    for (std::size_t i = 0; i < CATEGORIES.size(); ++i)
        if (same_word(word, CATEGORIES[i]))
            return static_cast<int>(i);
    return std::nullopt;
}

bool is_no_category(std::string_view word) { return same_word(word, NO_CATEGORY); }

std::optional<std::int64_t> parse_offset(std::string_view text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit))
        return std::nullopt;
    // Past this no page number fits in 16 bits, so the exact value never matters.
    constexpr std::int64_t limit = MAX_SHORT * PAGE_SIZE;
    std::int64_t value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        if (value >= limit)
            return OFFSET_BEYOND;
    }
    return value;
}

bool is_logo_hex(std::string_view text)
{
    // The model skips any character that is no upper-case digit, and the logo
    // would lose pixels.
    return logo::is_whole_hex(text);
}

bool is_utf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8_length(text, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::string text_problem(std::string_view text, std::size_t max_chars)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8_length(text, i);
        if (len == 0)
            return "is not valid UTF-8";
        if (len == 1) {
            const char c = text[i];
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return "holds a control character";
            if (c == '*' || c == ';')
                return "holds \"*\" or \";\"";
        }
        i += len;
        if (++chars > max_chars)
            return "is longer than " + std::to_string(max_chars) + " characters";
    }
    return {};
}

std::size_t char_count(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    }));
}

std::vector<std::string> keyword_words(std::string_view text)
{
    std::vector<std::string> words;
    const auto is_word_char = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x80 || is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && !is_word_char(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && is_word_char(text[i]))
            ++i;
        if (i > start)
            words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

std::string search_words_problem(const std::vector<std::string>& words)
{
    if (words.size() > MAX_SEARCH_WORDS)
        return "str holds more than " + std::to_string(MAX_SEARCH_WORDS) + " words";
    for (const auto& word : words)
        if (char_count(word) < MIN_SEARCH_WORD_CHARS)
            return "str holds a word shorter than " + std::to_string(MIN_SEARCH_WORD_CHARS) + " characters";
    return {};
}

std::optional<PageSpan> page_span(std::int64_t offset, std::int64_t total)
{
    if (offset < 0 || offset >= total)
        return std::nullopt;
    const std::int64_t page_no = offset / PAGE_SIZE + 1;
    if (page_no > MAX_SHORT)
        return std::nullopt;
    return PageSpan{offset, std::min(total, offset + PAGE_SIZE), page_no, (total + PAGE_SIZE - 1) / PAGE_SIZE};
}

}  // namespace server
