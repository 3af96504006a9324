#include "protocol/addresses.h"

#include "protocol/categories.h"

namespace protocol {

std::string percent_encode(std::string_view utf8)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += HEX[u >> 4];
            out += HEX[u & 0xFu];
        }
    }
    return out;
}

std::string search_path(std::int64_t offset, std::string_view keyword, std::string_view category_word)
{
    std::string path = "/down.php?od_poz=" + std::to_string(offset);
    if (!keyword.empty()) {
        path += "&cat=";
        path += KEYWORD_CATEGORY;
        path += "&str=";
        path += percent_encode(keyword);
    } else {
        path += "&cat=";
        path += category_word;
    }
    return path;
}

std::string usage_path(std::string_view name) { return "/used.php?name=" + percent_encode(name); }

std::string upload_path(std::string_view category_word, std::string_view uploader, std::string_view code,
                        std::string_view keywords, std::string_view hex)
{
    std::string path = "/add.php?cat=";
    path += category_word;
    path += "&from=" + percent_encode(uploader);
    path += "&name=";
    path += code;
    path += "&key=" + percent_encode(keywords);
    path += "&data=";
    path += hex;
    return path;
}

}  // namespace protocol
