#include "phone/link/serial_ports.h"

#include <QSerialPortInfo>

QStringList serial_port_names()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        names << info.portName();
#else
        names << info.systemLocation();
#endif
    }
    return names;
}
