#include "new_logo.h"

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

}  // namespace server
