#include "platform/modules.h"

#include "mosaicon_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <stdexcept>

QFunctionPointer module_entry(const char* file, const char* symbol)
{
    const QString name = QString::fromLatin1(file);
    const QDir beside(QCoreApplication::applicationDirPath());
    QLibrary module(beside.exists(name) ? beside.filePath(name)
                                        : QDir::cleanPath(beside.filePath(QStringLiteral(MOSAICON_MODULES_FROM_BIN "/") + name)));
    if (const QFunctionPointer entry = module.resolve(symbol))
        return entry;
    throw std::runtime_error(module.errorString().toStdString());
}
