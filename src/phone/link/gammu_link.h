// The phone link on libgammu: a Nokia phone on an FBUS cable. Every call blocks
// until the phone has answered (seconds); WorkerPhoneLink keeps the window live.
#pragma once

#include "phone/link/phone_link.h"

#include <memory>
#include <string>

// What Connect's port text names: a device for the library and its connection.
struct GammuPort {
    std::string device;
    std::string connection;
};

// "COM2F": the trailing "F" chooses the FBUS cable; "COMn" is the n-th serial port
// of the platform (/dev/ttyS(n-1) on Linux); any other name is a device path as it
// stands. Throws PhoneLinkError for a name without a known cable suffix.
GammuPort gammu_port(const std::string& port);

std::unique_ptr<PhoneLink> make_gammu_phone_link();
