/*
 * Finds the editor's data files and reads images by a fixed format, with its own decoder for plain
 * icon files. data_file prefers the working directory, then the installed data folder. read_image
 * hands "ico" to decode_icon first, and falls back to Qt's reader, held to the named format, only
 * when that yields nothing.
 */
#include "platform/data_files.h"

#include "mosaicon_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

QString data_file(const QString& relative, const QString& program_dir)
{
    if (QFileInfo::exists(relative))
        return relative;
    // cleanPath removes any dot segments that the joined path has.
    const QString installed =
        QDir::cleanPath(program_dir + QStringLiteral("/" MOSAICON_DATA_FROM_BIN "/") + relative);
    return QFileInfo::exists(installed) ? installed : relative;
}

QString data_file(const QString& relative) { return data_file(relative, QCoreApplication::applicationDirPath()); }

QImage decode_icon(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const auto size = static_cast<quint64>(data.size());
    // Reads past the end give 0, which the header checks below then reject instead of reading
    // beyond the data.
    auto u16 = [&](quint64 at) { return at + 2 <= size ? qFromLittleEndian<quint16>(bytes + at) : 0U; };
    auto u32 = [&](quint64 at) { return at + 4 <= size ? qFromLittleEndian<quint32>(bytes + at) : 0U; };
    if (size < 22 || u16(0) != 0 || u16(2) != 1 || u16(4) == 0)
        return {};
    const quint64 dib = u32(18);
    const quint32 bits = u16(dib + 14);
    const auto width = static_cast<qint32>(u32(dib + 4));
    // The stored height counts both the colour rows and the mask rows, so a 32-pixel-high icon
    // stores 64.
    const auto height = static_cast<qint32>(u32(dib + 8)) / 2;  // the colours, then the mask
    if (u32(dib) != 40 || u32(dib + 16) != 0 || width < 1 || width > 256 || height < 1 || height > 256 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return {};
    const quint32 used = u32(dib + 32);
    // A palette has the count the header gives or, when that is 0, 2^bits entries: 16 for 4 bits,
    // taking 64 bytes before the pixels.
    const quint64 colours = bits > 8 ? 0 : used != 0 ? used : 1U << bits;
    const quint64 palette = dib + 40;
    // Rows are padded to 4 bytes: 20 pixels of 4 bits take 80 bits, so (80+31)/32*4 = 12 bytes,
    // and their mask row takes (20+31)/32*4 = 4.
    const quint64 stride = (static_cast<quint64>(width) * bits + 31) / 32 * 4;
    const quint64 mask_stride = (static_cast<quint64>(width) + 31) / 32 * 4;
    const quint64 pixels = palette + colours * 4;
    const quint64 mask = pixels + stride * static_cast<quint64>(height);
    if (colours > 256 || mask + mask_stride * static_cast<quint64>(height) > size)
        return {};

    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const uchar* row = bytes + pixels + stride * static_cast<quint64>(height - 1 - y);  // bottom-up
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (bits >= 24) {
                const uchar* p = row + x * (bits / 8);
                out[x] = qRgba(p[2], p[1], p[0], bits == 32 ? p[3] : 255);
                continue;
            }
            const int per_byte = 8 / static_cast<int>(bits);
            // Pixels pack from the high bits: with 4 bits, x = 3 is the low half of byte 1, at
            // shift 8 - 4*2 = 0.
            const int shift = 8 - static_cast<int>(bits) * (x % per_byte + 1);
            const quint32 index = (row[x / per_byte] >> shift) & ((1U << bits) - 1);
            if (index >= colours)
                return {};
            const uchar* c = bytes + palette + index * 4;
            // Alpha stays 0 here; the mask pass below sets it to opaque where the mask bit is
            // clear.
            out[x] = qRgba(c[2], c[1], c[0], 0);
        }
    }
    // Pictures of colours from a palette show where their mask says; the others are
    // opaque or carry their own alpha, and the icon plugin leaves their mask unread too.
    if (bits <= 8)
        for (int y = 0; y < height; ++y) {
            const uchar* row = bytes + mask + mask_stride * static_cast<quint64>(height - 1 - y);
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                out[x] = (row[x / 8] >> (7 - x % 8) & 1) != 0 ? 0U : out[x] | 0xff000000U;
        }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);  // as the plugin gives it
}

QImage read_image(const QString& path, const char* format)
{
    if (qstrcmp(format, "ico") == 0) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            if (QImage icon = decode_icon(file.readAll()); !icon.isNull())
                return icon;
    }
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
