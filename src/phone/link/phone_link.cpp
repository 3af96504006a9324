#include "phone/link/phone_link.h"

namespace {
const char* const OPERATOR_LOGO_ONLY = "This phone link knows only the operator logo";
}  // namespace

void PhoneLogo::SetGroup(std::int16_t) { throw PhoneLinkError(OPERATOR_LOGO_ONLY); }
void PhoneLogo::SetGroupName(const std::string&) { throw PhoneLinkError(OPERATOR_LOGO_ONLY); }
void PhoneLogo::SetText(const std::string&) { throw PhoneLinkError(OPERATOR_LOGO_ONLY); }
