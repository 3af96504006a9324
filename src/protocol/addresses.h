// The paths and queries of the three requests. An address is the server's base
// address (scheme and host) followed by one of these.
//
// Text a person typed is percent-encoded as UTF-8: sent raw, an "&" or "#" in
// it would change the request, and non-ASCII text would have no defined form.
// Category words, offsets, codes and hex forms are plain ASCII and go in as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace protocol {

// Every byte but A-Z, a-z, 0-9, "-", ".", "_" and "~" as %XX.
std::string percent_encode(std::string_view utf8);

// The search: a keyword search when the keyword is not empty (blanks count),
// otherwise a page of the category.
std::string search_path(std::int64_t offset, std::string_view keyword, std::string_view category_word);

// The usage notice for a logo taken from a result page.
std::string usage_path(std::string_view name);

std::string upload_path(std::string_view category_word, std::string_view uploader, std::string_view code,
                        std::string_view keywords, std::string_view hex);

}  // namespace protocol
