// The form in which search words and the words they are matched against are
// compared: lower case, without accents. Both storage engines index and look
// up this form, so a word finds the same logos whichever engine holds them.
#pragma once

#include <string>
#include <string_view>

namespace server {

// "Ñandú" becomes "nandu", "Straße" "strasse", "Ελλάδα" "ελλαδα". Letters of
// other scripts, digits and everything else pass unchanged.
std::string folded(std::string_view text);

}  // namespace server
