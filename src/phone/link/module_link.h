// The editor's phone link: libgammu from the phone module, loaded on the first call
// that needs the phone, so that the editor starts without it.
#pragma once

#include "phone/link/phone_link.h"

#include <memory>

std::unique_ptr<PhoneLink> make_module_phone_link();
