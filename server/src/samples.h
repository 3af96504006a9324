// The logos a new database starts with: words and small pictures drawn in a
// pixel font of our own, a few dozen per category.
#pragma once

#include "storage.h"

#include <cstdint>
#include <vector>

namespace server {

std::vector<LogoRow> sample_logos(std::int64_t created);

}  // namespace server
