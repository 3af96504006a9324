#include "protocol/categories.h"

namespace protocol {

std::optional<int> find_category(std::string_view word)
{
    for (std::size_t i = 0; i < CATEGORY_WORDS.size(); ++i)
        if (CATEGORY_WORDS[i] == word)
            return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace protocol
