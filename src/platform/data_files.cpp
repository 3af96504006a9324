#include "platform/data_files.h"

#include "mosaicon_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

QString data_file(const QString& relative, const QString& program_dir)
{
    if (QFileInfo::exists(relative))
        return relative;
    const QString installed =
        QDir::cleanPath(program_dir + QStringLiteral("/" MOSAICON_DATA_FROM_BIN "/") + relative);
    return QFileInfo::exists(installed) ? installed : relative;
}

QString data_file(const QString& relative) { return data_file(relative, QCoreApplication::applicationDirPath()); }

QImage read_image(const QString& path, const char* format)
{
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QIcon program_icon()
{
    // Read here rather than by QIcon::addFile, which lets the image reader guess.
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icons/hicolor"));
    for (const QString& size : sizes.entryList())
        icon.addPixmap(QPixmap::fromImage(read_image(sizes.filePath(size + QStringLiteral("/apps/mosaicon.png")), "png")));
    return icon;
}
