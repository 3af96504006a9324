#include "request_rules.h"

#include "folding.h"
#include "protocol.h"
#include "routes.h"

namespace server {

void check_new_logo(const LogoRow& row)
{
    if (const auto problem = text_problem(row.uploader, MAX_UPLOADER_CHARS); !problem.empty())
        throw BadRequest{400, "from " + problem};
    if (!is_logo_code(row.name))
        throw BadRequest{400, "name must be L followed by six digits"};
    if (const auto problem = text_problem(row.keywords, MAX_KEYWORD_CHARS); !problem.empty())
        throw BadRequest{400, "key " + problem};
    if (!is_logo_hex(row.hex))
        throw BadRequest{400, "data must be 252 upper-case hexadecimal digits"};
}

std::vector<std::string> search_words(std::string_view text)
{
    // "*" and ";" do no harm here: they only separate words.
    if (char_count(text) > MAX_KEYWORD_CHARS)
        throw BadRequest{400, "str is longer than " + std::to_string(MAX_KEYWORD_CHARS) + " characters"};
    auto words = keyword_words(text);
    if (const auto problem = search_words_problem(words); !problem.empty())
        throw BadRequest{400, problem};
    // Matched as the engines index them: "Cafe" finds "café".
    for (auto& word : words)
        word = folded(word);
    return words;
}

}  // namespace server
