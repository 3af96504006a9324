#include "platform/data_files.h"

#include "mosaicon_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

QString data_file(const QString& relative, const QString& program_dir)
{
    if (QFileInfo::exists(relative))
        return relative;
    const QString installed =
        QDir::cleanPath(program_dir + QStringLiteral("/" MOSAICON_DATA_FROM_BIN "/") + relative);
    return QFileInfo::exists(installed) ? installed : relative;
}

QString data_file(const QString& relative) { return data_file(relative, QCoreApplication::applicationDirPath()); }

QIcon program_icon()
{
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icons/hicolor"));
    for (const QString& size : sizes.entryList())
        icon.addFile(sizes.filePath(size + QStringLiteral("/apps/mosaicon.png")));
    return icon;
}
