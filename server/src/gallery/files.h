// The gallery's templates and static files, compiled in from server/gallery.
#pragma once

#include <span>
#include <string_view>

namespace server::gallery {

struct EmbeddedFile {
    std::string_view name;  // its path under server/gallery, "templates/page.html"
    std::string_view bytes;
};

std::span<const EmbeddedFile> embedded_files();

// The file of that name; throws std::logic_error when there is none.
std::string_view embedded(std::string_view name);

}  // namespace server::gallery
