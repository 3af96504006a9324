// Windows' controls found as a reader of the given names would: by objectName.
#pragma once

#include <QObject>
#include <QtGlobal>

// A control that is missing ends the test program at once with its name.
template <class T>
T* child(const QObject& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s named %s", T::staticMetaObject.className(), name);
    return found;
}
