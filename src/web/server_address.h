// Where the logo server is: the base address (scheme and host) every request
// starts with, kept in the settings store so that a user can point the editor
// at another server.
#pragma once

#include "platform/seams.h"

#include <QString>

inline const QString WEB_GROUP = QStringLiteral("Web");
inline const QString SERVER_KEY = QStringLiteral("Server");
// Where scripts/run starts mosaicon-server.
inline const QString DEFAULT_SERVER = QStringLiteral("http://127.0.0.1:8350");

inline QString server_address(SettingsStore& settings)
{
    const QString address = settings.value(WEB_GROUP, SERVER_KEY).trimmed();
    return address.isEmpty() ? DEFAULT_SERVER : address;
}
