// The seven categories both web windows offer, top to bottom, and the word the
// server receives for each.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace protocol {

struct Category {
    std::string_view control;           // the option button's objectName
    std::string_view browser_caption;   // on the download browser
    std::string_view upload_caption;    // on the upload window
    std::string_view tooltip;
    std::string_view word;
};

inline constexpr std::array<Category, 7> CATEGORY_TABLE{{
    {"Option1", "Party && Fun", "Party &&Fun ", "Party, Drink, Fun, Faces, People, ...", "Party"},
    {"Option2", "Love", "Love", "Love, Names, ...", "Love"},
    {"Option3", "Mobile", "Mobile", "Operators, NOKIA, phones, ...", "Mobile"},
    {"Option4", "Nature", "Nature", "Animals, Flowers, Pets, ...", "Nature"},
    {"Option5", "Erotica", "Erotica", "Erotica, Sex, ... ", "Erotica"},
    {"Option7", "Sport && Marks", "Sport && Marks", "Company logos, Music, Sport, ... ", "Sport"},
    {"Option6", "Other", "Other", "Other ...", "Other"},
}};

// The words alone, in the same order.
inline constexpr std::array<std::string_view, 7> CATEGORY_WORDS = [] {
    std::array<std::string_view, 7> words{};
    for (std::size_t i = 0; i < CATEGORY_TABLE.size(); ++i)
        words[i] = CATEGORY_TABLE[i].word;
    return words;
}();

// Selected whenever a window opens with nothing else to restore.
inline constexpr std::string_view DEFAULT_CATEGORY = "Other";

// Sent in place of a category word by a keyword search.
inline constexpr std::string_view KEYWORD_CATEGORY = "None";

// Row of a category word, compared exactly.
std::optional<int> find_category(std::string_view word);

}  // namespace protocol
