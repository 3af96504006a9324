// The body of a form sent by POST, form-encoded or multipart, as parameters. A
// file field's value is the file's bytes; its file name comes as NAME.filename.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

using Params = std::vector<std::pair<std::string, std::string>>;

// Throws BadRequest for a body that is neither, or that is malformed.
Params form_params(std::string_view content_type, std::string_view body);

}  // namespace server
