// The serial ports this computer has, by the names the port dialog offers. The
// editor takes them from the phone module (module_link.cpp); the tests link
// serial_ports.cpp, which asks Qt SerialPort.
#pragma once

#include <QStringList>

QStringList serial_port_names();
