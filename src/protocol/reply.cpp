#include "protocol/reply.h"

#include <algorithm>
#include <charconv>

namespace protocol {

std::int64_t clamped_count(std::int64_t count) { return std::clamp<std::int64_t>(count, 0, INT16_MAX); }

std::string reply_record(std::string_view name, std::string_view hex, std::int64_t count)
{
    std::string r;
    r.reserve(name.size() + hex.size() + 8);
    r.append(name);
    r += '*';
    r.append(hex);
    r += '*';
    r += std::to_string(clamped_count(count));
    r += ';';
    return r;
}

std::string reply_head(std::int64_t page_no, std::int64_t page_count)
{
    return std::to_string(page_no) + '*' + std::to_string(page_count) + '*';
}

namespace {

// from_chars reads a "-" but no "+": a "+" must be followed by a digit.
bool drop_plus(std::string_view& text)
{
    if (text.empty() || text.front() != '+')
        return true;
    text.remove_prefix(1);
    return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

}  // namespace

std::optional<std::int16_t> to_short(std::string_view text)
{
    if (!drop_plus(text))
        return std::nullopt;
    std::int16_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool page_count_equals(std::string_view page_count, std::int16_t page_no)
{
    if (!drop_plus(page_count))
        return false;
    double value = 0;
    const auto [end, ec] = std::from_chars(page_count.data(), page_count.data() + page_count.size(), value);
    return ec == std::errc{} && end == page_count.data() + page_count.size() && value == page_no;
}

std::optional<std::string_view> parse_head(std::string_view reply, std::int16_t& page_no, std::string& page_count)
{
    if (const auto star = reply.find('*'); star != std::string_view::npos) {
        const auto value = to_short(reply.substr(0, star));
        if (!value)
            return std::nullopt;
        page_no = *value;
        reply.remove_prefix(star + 1);
    }
    if (const auto star = reply.find('*'); star != std::string_view::npos) {
        page_count.assign(reply.substr(0, star));
        reply.remove_prefix(star + 1);
    }
    return reply;
}

std::size_t count_parts(std::string_view records)
{
    if (records.empty())
        return 0;
    return static_cast<std::size_t>(std::count(records.begin(), records.end(), ';')) + 1;
}

RecordsRead parse_records(std::string_view records, std::int16_t& page_no, std::string& page_count,
                          std::vector<WebLogo>& logo_list)
{
    const std::size_t n = count_parts(records);
    if (n == 0) {
        page_no = 0;
        page_count.assign(1, '0');  // not = "0", on which GCC 12 at -O3 warns of a false overlap
        return {0, true};
    }
    logo_list.assign(n, WebLogo{});
    std::size_t start = 0;
    // The last part, after the last ";", is never read.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const auto end = records.find(';', start);
        const std::string_view part = records.substr(start, end - start);
        start = end + 1;
        WebLogo& logo = logo_list[i];
        const auto star1 = part.find('*');
        if (star1 == std::string_view::npos)
            continue;
        logo.name.assign(part.substr(0, star1));
        const std::string_view rest = part.substr(star1 + 1);
        const auto star2 = rest.find('*');
        if (star2 == std::string_view::npos)
            continue;
        logo.hex.assign(rest.substr(0, std::min(star2, HEX_FIELD)));
        logo.hex.resize(HEX_FIELD, ' ');
        const auto count = to_short(rest.substr(star2 + 1));
        if (!count)
            return {n, false};
        logo.count = *count;
    }
    return {n, true};
}

RecordsRead parse_reply(std::string_view reply, std::int16_t& page_no, std::string& page_count,
                        std::vector<WebLogo>& logo_list)
{
    const auto records = parse_head(reply, page_no, page_count);
    if (!records)
        return {0, false};
    return parse_records(*records, page_no, page_count, logo_list);
}

bool upload_accepted(int http_status, std::string_view body)
{
    return http_status >= 200 && http_status < 300 && body == UPLOAD_OK;
}

std::string refusal_reason(std::string_view body)
{
    body = body.substr(0, body.find_first_of("\r\n"));
    const auto first = body.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = body.find_last_not_of(" \t");
    return std::string(body.substr(first, last - first + 1));
}

}  // namespace protocol
