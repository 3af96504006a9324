// The rules of add.php for a logo to be stored, shared by the protocol and the gallery.
#pragma once

#include "storage.h"

namespace server {

// Throws BadRequest with the first rule the row breaks: its uploader, code,
// keywords and pixels, in that order.
void check_new_logo(const LogoRow& row);

}  // namespace server
