// Small pictures and logos made on the spot: a GIF encoder (Qt reads GIF but does
// not write it), BMPs in every depth through Qt's writer, and bit patterns.
#pragma once

#include "model/logo.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QtEndian>
#include <string>

namespace fixtures {

// A logo with only the given (x, y) pixels set, as a bit string.
inline std::string only(std::initializer_list<std::pair<int, int>> pixels)
{
    logo::Bitmap bitmap;
    for (auto [x, y] : pixels)
        bitmap.set_pixel(x, y);
    return bitmap.bits();
}

// A logo that tells rows and columns apart: a diagonal, the four corners and a few strays.
inline std::string sample_bits()
{
    logo::Bitmap bitmap;
    auto set = [&bitmap](int x, int y) { bitmap.set_pixel(x, y); };
    for (int y = 0; y < logo::HEIGHT; ++y)
        set(y * 5, y);
    set(0, 0);
    set(71, 0);
    set(0, 13);
    set(71, 13);
    set(40, 3);
    set(41, 3);
    set(9, 11);
    return bitmap.bits();
}

inline void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
}

inline QByteArray read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A picture of the logo: set pixels in `ink` on `paper`, at least 72 x 14, bigger if asked.
inline QImage picture(const std::string& bits, QSize size = {logo::WIDTH, logo::HEIGHT}, QRgb ink = qRgb(0, 0, 0),
                      QRgb paper = qRgb(255, 255, 255))
{
    const logo::Bitmap logo = logo::Bitmap::from_bits(bits);
    QImage image(size, QImage::Format_RGB32);
    image.fill(paper);
    for (int y = 0; y < std::min(size.height(), logo::HEIGHT); ++y)
        for (int x = 0; x < std::min(size.width(), logo::WIDTH); ++x)
            if (logo.pixel(x, y))
                image.setPixel(x, y, ink);
    return image;
}

// A 32-bit BMP with an alpha mask (BITMAPV4HEADER, BI_BITFIELDS), every pixel with
// the given alpha: what many programs write, often with the alpha left at zero.
inline QByteArray bmp32(const QImage& image, int alpha)
{
    const int w = image.width(), h = image.height();
    const int header = 14 + 108;
    QByteArray out(header + 4 * w * h, '\0');
    auto put16 = [&out](int at, quint16 v) { qToLittleEndian(v, out.data() + at); };
    auto put32 = [&out](int at, quint32 v) { qToLittleEndian(v, out.data() + at); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<quint32>(out.size()));
    put32(10, header);
    put32(14, 108);
    put32(18, static_cast<quint32>(w));
    put32(22, static_cast<quint32>(h));
    put16(26, 1);
    put16(28, 32);
    put32(30, 3);  // BI_BITFIELDS
    put32(34, static_cast<quint32>(4 * w * h));
    put32(54, 0x00FF0000u);
    put32(58, 0x0000FF00u);
    put32(62, 0x000000FFu);
    put32(66, 0xFF000000u);
    put32(70, 0x73524742u);  // "sRGB"
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, h - 1 - y);
            put32(header + 4 * (y * w + x), (static_cast<quint32>(alpha) << 24) | (p & 0xFFFFFFu));
        }
    return out;
}

// A BMP in the given depth (1, 4, 8 or 24 bits per pixel) through Qt's writer.
inline QByteArray bmp(const QImage& image, int depth)
{
    QImage converted;
    switch (depth) {
    case 1:
        converted = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        break;
    case 4:
    case 8: {
        QList<QRgb> table;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!table.contains(image.pixel(x, y)))
                    table << image.pixel(x, y);
        converted = image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
        break;
    }
    default:
        converted = image.convertToFormat(QImage::Format_RGB32);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(converted))
        qFatal("cannot write BMP fixture");
    return bytes;
}

// GIF encoding. Codes stay 9 bits wide: the encoder sends every pixel as a literal
// and a clear code before the decoder's table would outgrow 9 bits.
class Gif {
public:
    Gif(int width, int height, const QList<QRgb>& palette) : w_(width), h_(height)
    {
        out_ = "GIF89a";
        put16(width);
        put16(height);
        out_.append(char(0xF7));  // global table of 256 entries
        out_.append(char(0));
        out_.append(char(0));
        for (int i = 0; i < 256; ++i) {
            const QRgb c = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
            out_.append(char(qRed(c)));
            out_.append(char(qGreen(c)));
            out_.append(char(qBlue(c)));
        }
    }

    // One frame of palette indices, row by row; -1 as transparent index for none.
    Gif& frame(const QList<int>& indices, bool interlaced = false, int transparent = -1)
    {
        out_.append("\x21\xF9\x04", 3);
        out_.append(char(transparent >= 0 ? 0x05 : 0x04));  // keep the frame; transparency flag
        put16(10);
        out_.append(char(transparent >= 0 ? transparent : 0));
        out_.append(char(0));
        out_.append(char(0x2C));
        put16(0);
        put16(0);
        put16(w_);
        put16(h_);
        out_.append(char(interlaced ? 0x40 : 0x00));
        QList<int> order;
        if (interlaced) {
            for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = start; y < h_; y += step)
                    order << y;
        } else {
            for (int y = 0; y < h_; ++y)
                order << y;
        }
        out_.append(char(8));
        QByteArray data;
        quint32 acc = 0;
        int bits = 0;
        auto code = [&](int c) {
            acc |= quint32(c) << bits;
            bits += 9;
            while (bits >= 8) {
                data.append(char(acc & 0xFF));
                acc >>= 8;
                bits -= 8;
            }
        };
        int run = 0;
        code(256);
        for (int y : order)
            for (int x = 0; x < w_; ++x) {
                if (++run == 200) {
                    code(256);
                    run = 1;
                }
                code(indices[y * w_ + x]);
            }
        code(257);
        if (bits > 0)
            data.append(char(acc & 0xFF));
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const qsizetype n = std::min<qsizetype>(255, data.size() - at);
            out_.append(char(n));
            out_.append(data.mid(at, n));
        }
        out_.append(char(0));
        return *this;
    }

    QByteArray bytes() const { return out_ + char(0x3B); }

private:
    void put16(int v)
    {
        out_.append(char(v & 0xFF));
        out_.append(char((v >> 8) & 0xFF));
    }
    int w_, h_;
    QByteArray out_;
};

// Palette indices of a logo on a picture of the given size: 1 where set, 0 elsewhere.
inline QList<int> indices(const std::string& bits, int width, int height)
{
    const logo::Bitmap logo = logo::Bitmap::from_bits(bits);
    QList<int> out(width * height, 0);
    for (int y = 0; y < std::min(height, logo::HEIGHT); ++y)
        for (int x = 0; x < std::min(width, logo::WIDTH); ++x)
            if (logo.pixel(x, y))
                out[y * width + x] = 1;
    return out;
}

}  // namespace fixtures
