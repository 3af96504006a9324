// The rules of the protocol's requests that the gallery follows too: a logo to
// be stored as add.php stores it, and the words of down.php's keyword search.
#pragma once

#include "storage.h"

#include <string>
#include <string_view>
#include <vector>

namespace server {

// Throws BadRequest with the first rule the row breaks: its uploader, code,
// keywords and pixels, in that order.
void check_new_logo(const LogoRow& row);

}  // namespace server

namespace server {

// The words of a keyword search (the protocol's str), as the engines match
// them; throws BadRequest naming str when they cannot be searched for.
std::vector<std::string> search_words(std::string_view text);

}  // namespace server
