// Reading the phone-logo files of the field: NGG, NLM, OTB, WBMP, XPM, NSL and NPM as
// gammu and netpbm write them (their writing is in logo_bytes). Readers are strict: a
// file that is not whole is refused, never guessed at.
#include "files/formats.h"

#include <QList>
#include <QStringDecoder>
#include <QtEndian>
#include <vector>

namespace files {

namespace {
void check_size(qint64 width, qint64 height)
{
    if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE)
        throw DecodeError(QStringLiteral("a picture of %1 x %2 pixels: logo files hold 1 to %3 pixels a side")
                              .arg(width)
                              .arg(height)
                              .arg(MAX_SIDE));
}

void check_magic(QByteArrayView file, const char* magic, const char* type)
{
    if (!file.startsWith(QByteArrayView(magic)))
        throw DecodeError(QStringLiteral("not %1 file: it does not begin with \"%2\"")
                              .arg(QLatin1StringView(type), QLatin1StringView(magic).trimmed()));
}

// The file must hold `bytes` from `at` on; more is allowed (some programs add a trailer).
void check_length(QByteArrayView file, qint64 at, qint64 bytes, int width, int height)
{
    if (file.size() < at + bytes)
        throw DecodeError(QStringLiteral("truncated: %1 x %2 pixels take %3 bytes, %4 are there")
                              .arg(width)
                              .arg(height)
                              .arg(bytes)
                              .arg(std::max<qint64>(file.size() - at, 0)));
}

// A picture whose pixels `set(x, y)` tells; its sides have been checked.
template <typename Set>
LogoFile picture(int width, int height, Set set)
{
    Picture read(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            read.set_pixel(x, y, set(x, y));
    return LogoFile::of(std::move(read));
}

bool bit_at(QByteArrayView bytes, qint64 index)
{
    return (static_cast<unsigned char>(bytes[index / 8]) >> (7 - index % 8)) & 1;
}

}  // namespace

// NGG: "NGG", 0, 1, 0, width and height as 16-bit little-endian, six bytes of no
// meaning, then one character '0' or '1' per pixel.
LogoFile read_ngg(QByteArrayView file)
{
    check_magic(file, "NGG", "an NGG");
    constexpr qint64 HEADER = 16;
    if (file.size() < HEADER)
        throw DecodeError(QStringLiteral("truncated: %1 bytes, the header alone takes 16").arg(file.size()));
    const int width = qFromLittleEndian<quint16>(file.data() + 6);
    const int height = qFromLittleEndian<quint16>(file.data() + 8);
    check_size(width, height);
    check_length(file, HEADER, qint64(width) * height, width, height);
    LogoFile read = picture(width, height, [&](int x, int y) { return file[HEADER + qint64(y) * width + x] == '1'; });
    read.kind = Kind::caller_logo;  // a group graphic
    return read;
}

// NLM: "NLM ", 1, the kind (0 operator, 1 caller, 2 startup, 3 picture), the number of
// pictures less one, width, height, 1, then each row's bits from a new byte.
LogoFile read_nlm(QByteArrayView file)
{
    check_magic(file, "NLM ", "an NLM");
    constexpr qint64 HEADER = 10;
    if (file.size() < HEADER)
        throw DecodeError(QStringLiteral("truncated: %1 bytes, the header alone takes 10").arg(file.size()));
    const int width = static_cast<unsigned char>(file[7]);
    const int height = static_cast<unsigned char>(file[8]);
    check_size(width, height);
    const qint64 row = (width + 7) / 8;
    check_length(file, HEADER, row * height, width, height);
    // Of an animation, the first picture.
    LogoFile read = picture(width, height, [&](int x, int y) { return bit_at(file.sliced(HEADER + y * row), x); });
    static constexpr Kind kinds[] = {Kind::operator_logo, Kind::caller_logo, Kind::startup_logo, Kind::picture_image};
    const int kind = static_cast<unsigned char>(file[5]);
    read.kind = kind < 4 ? kinds[kind] : Kind::unknown;
    return read;
}

// OTB, the OTA bitmap of a logo SMS: info field 0, width, height, depth 1, then the
// pixels as one run of bits, set pixels 1.
LogoFile read_otb(QByteArrayView file)
{
    if (file.size() < 4)
        throw DecodeError(QStringLiteral("truncated: %1 bytes, the header alone takes 4").arg(file.size()));
    if (file[0] != 0)
        throw DecodeError(QStringLiteral("not an OTA bitmap: its info field is %1, not 0").arg(static_cast<unsigned char>(file[0])));
    if (file[3] != 1)
        throw DecodeError(QStringLiteral("not an OTA bitmap: its depth is %1, not 1").arg(static_cast<unsigned char>(file[3])));
    const int width = static_cast<unsigned char>(file[1]);
    const int height = static_cast<unsigned char>(file[2]);
    check_size(width, height);
    check_length(file, 4, (qint64(width) * height + 7) / 8, width, height);
    return picture(width, height, [&](int x, int y) { return bit_at(file.sliced(4), qint64(y) * width + x); });
}

// WBMP type 0: type and width and height as multi-byte integers (seven bits a byte,
// the high bit saying another follows), a fixed header byte 0, then each row from a new
// byte, 0 black (set) and 1 white, as the standard and netpbm have it.
LogoFile read_wbmp(QByteArrayView file)
{
    qint64 at = 0;
    const auto integer = [&file, &at] {
        qint64 value = 0;
        for (int n = 0;; ++n) {
            if (at >= file.size())
                throw DecodeError(QStringLiteral("truncated: the header ends after %1 bytes").arg(file.size()));
            const auto byte = static_cast<unsigned char>(file[at++]);
            value = value << 7 | (byte & 0x7F);
            if (!(byte & 0x80))
                return value;
            if (n == 3)
                throw DecodeError(QStringLiteral("not a WBMP: a number in its header never ends"));
        }
    };
    const qint64 type = integer();
    if (type != 0)
        throw DecodeError(QStringLiteral("not a WBMP of type 0 (black and white): its type is %1").arg(type));
    if (at >= file.size())
        throw DecodeError(QStringLiteral("truncated: the header ends after %1 bytes").arg(file.size()));
    if (file[at++] != 0)
        throw DecodeError(QStringLiteral("not a plain WBMP: it has extension headers"));
    const qint64 width = integer();
    const qint64 height = integer();
    check_size(width, height);
    const qint64 row = (width + 7) / 8;
    check_length(file, at, row * height, int(width), int(height));
    return picture(int(width), int(height), [&](int x, int y) { return !bit_at(file.sliced(at + y * row), x); });
}

// NSL, the startup logo file: "FORM" and a 16-bit size, then blocks of a four-letter
// name and a 16-bit big-endian size. "NSLD" holds the 84 x 48 logo in 504 bytes, six
// bands of eight rows, a byte a column, the least significant bit on top; other blocks
// (the saving program's "VERS") are skipped, as gammu skips them.
LogoFile read_nsl(QByteArrayView file)
{
    check_magic(file, "FORM", "an NSL");
    constexpr int WIDTH = 84, HEIGHT = 48, BYTES = WIDTH * HEIGHT / 8;
    for (qint64 at = 6;;) {
        if (file.size() < at + 6)
            throw DecodeError(QStringLiteral("truncated: no startup logo in its %1 bytes").arg(file.size()));
        const QByteArrayView name = file.sliced(at, 4);
        const qint64 size = qFromBigEndian<quint16>(file.data() + at + 4);
        at += 6;
        if (name != "NSLD") {
            if (file.size() < at + size)
                throw DecodeError(QStringLiteral("truncated: a block of %1 bytes is cut short").arg(size));
            at += size;
            continue;
        }
        if (size != BYTES)
            throw DecodeError(QStringLiteral("a startup logo of %1 bytes: NSL files hold %2 (%3 x %4 pixels)")
                                  .arg(size)
                                  .arg(BYTES)
                                  .arg(WIDTH)
                                  .arg(HEIGHT));
        check_length(file, at, BYTES, WIDTH, HEIGHT);
        LogoFile read = picture(WIDTH, HEIGHT, [&](int x, int y) {
            return (static_cast<unsigned char>(file[at + (y / 8) * WIDTH + x]) >> (y % 8)) & 1;
        });
        read.kind = Kind::startup_logo;
        return read;
    }
}

// NPM, the picture message file as netpbm writes it: "NPM", 0, the text's length, 0,
// the text, width, height, three bytes (1, 1, 0), then each row's bits from a new byte.
LogoFile read_npm(QByteArrayView file)
{
    check_magic(file, "NPM", "an NPM");
    if (file.size() < 6)
        throw DecodeError(QStringLiteral("truncated: %1 bytes, the header alone takes 11").arg(file.size()));
    const qint64 text = static_cast<unsigned char>(file[4]);
    const qint64 at = 6 + text + 5;
    if (file.size() < at)
        throw DecodeError(QStringLiteral("truncated: %1 bytes, the header takes %2").arg(file.size()).arg(at));
    const int width = static_cast<unsigned char>(file[6 + text]);
    const int height = static_cast<unsigned char>(file[6 + text + 1]);
    check_size(width, height);
    const qint64 row = (width + 7) / 8;
    check_length(file, at, row * height, width, height);
    LogoFile read = picture(width, height, [&](int x, int y) { return bit_at(file.sliced(at + y * row), x); });
    read.kind = Kind::picture_image;
    // Phones of the time wrote Latin-1; a text that is valid UTF-8 is taken as that.
    const QByteArrayView words = file.sliced(6, text);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    read.text = utf8(words);
    if (utf8.hasError())
        read.text = QString::fromLatin1(words);
    return read;
}

// XPM of two colours, one character a pixel, as gammu writes it. Any XPM of up to 256
// colours and two characters a pixel is read; a colour is set by the dark-pixel rule,
// and "None" shows the white behind it.
namespace {
// The quoted strings of a C array, comments skipped; at most `most`.
QList<QByteArrayView> xpm_strings(QByteArrayView text, qsizetype most)
{
    QList<QByteArrayView> out;
    qsizetype at = text.indexOf('{');
    if (at < 0)
        throw DecodeError(QStringLiteral("not an XPM file: no array of strings"));
    while (++at < text.size() && out.size() < most) {
        if (text.sliced(at).startsWith("/*")) {
            const qsizetype end = text.indexOf("*/", at + 2);
            if (end < 0)
                break;
            at = end + 1;
        } else if (text[at] == '"') {
            const qsizetype end = text.indexOf('"', at + 1);
            if (end < 0)
                break;
            out << text.sliced(at + 1, end - at - 1);
            at = end;
        }
    }
    return out;
}

// Set, clear, or no value for a colour name Mosaicon does not know.
std::optional<bool> xpm_dark(QByteArrayView value)
{
    const QByteArray v = value.toByteArray().toLower();
    if (v == "none" || v == "white")
        return false;
    if (v == "black")
        return true;
    const qsizetype digits = v.size() - 1;
    if (!v.startsWith('#') || digits < 3 || digits > 12 || digits % 3 != 0)
        return std::nullopt;
    const qsizetype each = digits / 3;
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const uint full = v.mid(1 + i * each, each).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        // The top eight bits of each channel, as X reads "#rgb" to "#rrrrggggbbbb".
        rgb[i] = each >= 2 ? int(full >> (4 * (each - 2))) : int(full * 17);
    }
    return logo::is_dark(logo::rgb(rgb[0], rgb[1], rgb[2]));
}
}  // namespace

LogoFile read_xpm(QByteArrayView file)
{
    constexpr int MAX_COLOURS = 256;
    if (!file.trimmed().startsWith("/* XPM */"))
        throw DecodeError(QStringLiteral("not an XPM file: it does not begin with /* XPM */"));
    const QList<QByteArrayView> head = xpm_strings(file, 1);
    if (head.isEmpty())
        throw DecodeError(QStringLiteral("truncated: no picture size"));
    const QList<QByteArray> values = head[0].toByteArray().simplified().split(' ');
    QList<qint64> numbers;
    for (const QByteArray& v : values.mid(0, 4)) {
        bool ok = false;
        numbers << v.toLongLong(&ok);
        if (!ok)
            throw DecodeError(QStringLiteral("not an XPM file: its first string is not the picture's size"));
    }
    if (numbers.size() < 4)
        throw DecodeError(QStringLiteral("not an XPM file: its first string is not the picture's size"));
    const qint64 width = numbers[0], height = numbers[1], colours = numbers[2], cpp = numbers[3];
    check_size(width, height);
    if (colours < 1 || colours > MAX_COLOURS)
        throw DecodeError(QStringLiteral("%1 colours: Mosaicon reads XPM files of 1 to %2").arg(colours).arg(MAX_COLOURS));
    if (cpp < 1 || cpp > 2)
        throw DecodeError(QStringLiteral("%1 characters a pixel: Mosaicon reads XPM files of 1 or 2").arg(cpp));

    const QList<QByteArrayView> strings = xpm_strings(file, 1 + colours + height);
    if (strings.size() < 1 + colours + height)
        throw DecodeError(QStringLiteral("truncated: %1 colours and %2 rows are announced, %3 strings are there")
                              .arg(colours)
                              .arg(height)
                              .arg(strings.size() - 1));
    const auto key = [cpp](QByteArrayView s, qint64 at) {
        int k = static_cast<unsigned char>(s[at]);
        if (cpp == 2)
            k = k << 8 | static_cast<unsigned char>(s[at + 1]);
        return k;
    };
    std::vector<signed char> table(cpp == 2 ? 65536 : 256, -1);  // -1: no such colour
    for (qint64 i = 1; i <= colours; ++i) {
        const QByteArrayView line = strings[i];
        if (line.size() < cpp)
            throw DecodeError(QStringLiteral("colour %1 is damaged").arg(i));
        // Keys and values: the first value of the colour visual, else grey, else mono.
        const QList<QByteArray> words = line.sliced(cpp).toByteArray().simplified().split(' ');
        QByteArray chosen;
        int rank = 99;
        for (qsizetype w = 0; w + 1 < words.size(); ++w) {
            static const QByteArray keys[] = {"c", "g", "g4", "m", "s"};
            const auto found = std::find(std::begin(keys), std::end(keys), words[w]);
            if (found == std::end(keys))
                continue;
            QByteArray value = words[w + 1];
            // A name of several words runs to the next key.
            for (qsizetype more = w + 2; more < words.size() && std::find(std::begin(keys), std::end(keys), words[more]) == std::end(keys); ++more)
                value += ' ' + words[more];
            const int r = int(found - std::begin(keys));
            if (r < rank && r < 4) {
                rank = r;
                chosen = value;
            }
            ++w;
        }
        const std::optional<bool> dark = xpm_dark(chosen);
        if (!dark)
            throw DecodeError(QStringLiteral("colour \"%1\" is not one Mosaicon knows").arg(QString::fromLatin1(chosen)));
        table[std::size_t(key(line, 0))] = *dark;
    }
    for (qint64 y = 0; y < height; ++y)
        if (strings[1 + colours + y].size() < width * cpp)
            throw DecodeError(QStringLiteral("truncated: row %1 is short").arg(y + 1));
    for (qint64 y = 0; y < height; ++y)
        for (qint64 x = 0; x < width; ++x)
            if (table[std::size_t(key(strings[1 + colours + y], x * cpp))] < 0)
                throw DecodeError(QStringLiteral("row %1 uses a colour the file does not list").arg(y + 1));
    return picture(int(width), int(height), [&](int x, int y) {
        return table[std::size_t(key(strings[1 + colours + y], x * cpp))] == 1;
    });
}

}  // namespace files
