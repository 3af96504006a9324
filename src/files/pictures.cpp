#include "files/pictures.h"

#include "model/logo.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>

namespace files {

namespace {
QImage decode_image(QIODevice& device, QString& error)
{
    // The type comes from the content, whatever the name says. The reader's allocation
    // limit stays as it is: a header that claims a huge picture is refused, not allocated.
    QImageReader reader(&device);
    // Naming the usual types from their first bytes spares loading every image
    // plugin to ask it; anything else is left to the reader to recognise.
    const QByteArray magic = device.peek(4);
    const char* known = magic.startsWith("BM")     ? "bmp"
                        : magic.startsWith("GIF8") ? "gif"
                        : magic == "\x89PNG"       ? "png"
                                                   : nullptr;
    if (known) {
        reader.setFormat(known);
        reader.setAutoDetectImageFormat(false);
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        error = reader.errorString();
        return {};
    }
    // Many writers leave a 32-bit BMP's fourth byte zero, meaning no alpha at all: the
    // dark-pixel rule reads a BMP's colour channels only. A GIF's transparent colour
    // still shows the surface behind it.
    if (reader.format() == "bmp" && image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    return image;
}
}  // namespace

QImage read_picture(const Path& path)
{
    QFile file;
    open_regular(file, path);
    QString error;
    QImage image = decode_image(file, error);
    if (image.isNull())
        throw FileError(path, error);
    return image;
}

LogoFile decode_picture(QByteArrayView bytes)
{
    QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    const QImage image = decode_image(buffer, error);
    if (image.isNull())
        throw DecodeError(error);
    QImage surface(std::min(image.width(), MAX_SIDE), std::min(image.height(), MAX_SIDE), QImage::Format_RGB32);
    surface.fill(Qt::white);
    place_picture(surface, image);
    return LogoFile::of(picture_of(surface), image.width(), image.height());
}

LogoFile read_logo(const Path& path, const Format* type)
{
    if (!type)
        type = format_for_reading(path.text());
    if (!type)
        throw FileError(path, QStringLiteral("not a logo type Mosaicon reads (%1)").arg(extension_list(false)));
    return read_logo_with(path, *type, decode_picture);
}

QImage blank_surface()
{
    QImage surface(logo::WIDTH, logo::HEIGHT, QImage::Format_RGB32);
    surface.fill(Qt::white);
    return surface;
}

void place_picture(QImage& surface, const QImage& picture)
{
    // Transparent parts of a picture show the surface, as a picture box shows its background.
    const int w = std::min(surface.width(), picture.width());
    const int h = std::min(surface.height(), picture.height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = picture.pixel(x, y);
            const int a = qAlpha(p);
            if (a == 255) {
                surface.setPixel(x, y, p | 0xFF000000u);
                continue;
            }
            const QRgb under = surface.pixel(x, y);
            auto mix = [a](int top, int bottom) { return (top * a + bottom * (255 - a) + 127) / 255; };
            surface.setPixel(x, y, qRgb(mix(qRed(p), qRed(under)), mix(qGreen(p), qGreen(under)),
                                        mix(qBlue(p), qBlue(under))));
        }
}

Picture picture_of(const QImage& surface)
{
    Picture result(surface.width(), surface.height());
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x) {
            const QRgb p = surface.pixel(x, y);
            if (logo::is_dark(logo::rgb(qRed(p), qGreen(p), qBlue(p))))
                result.set_pixel(x, y);
        }
    return result;
}

logo::Bitmap logo_of_picture(const QImage& surface) { return picture_of(surface).top_left(); }

std::optional<logo::Bitmap> read_picture_logo(const Path& path)
{
    const Format* type = format_for_reading(path.text());
    if (!type || !type->picture)
        return std::nullopt;
    return read_logo(path, type).bitmap;
}

}  // namespace files
