// What the editor finds in the phone module: the libgammu link and the list of serial
// ports (Qt SerialPort, with udev). The editor loads it on first use (module_link.h).
#pragma once

#include <QStringList>

class PhoneLink;

extern "C" {
// A new link on libgammu, for the caller to delete.
using mosaicon_new_phone_link_fn = PhoneLink* (*)();
// Adds the system's serial ports to names.
using mosaicon_list_serial_ports_fn = void (*)(QStringList* names);
}
inline constexpr char MOSAICON_PHONE_MODULE[] = "mosaicon-phone-link.so";
inline constexpr char MOSAICON_NEW_PHONE_LINK[] = "mosaicon_new_phone_link";
inline constexpr char MOSAICON_LIST_SERIAL_PORTS[] = "mosaicon_list_serial_ports";
