#include "files/formats.h"

#include "files/logo_bytes.h"
#include "model/logo.h"

#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {
QString not_a_file() { return QStringLiteral("not a file"); }

std::string_view view(QByteArrayView bytes) { return {bytes.data(), static_cast<std::size_t>(bytes.size())}; }

// A text logo read leniently: how many pixels it held, none when it held no bit at all.
LogoFile lenient(const std::string& bits)
{
    LogoFile read;
    read.bitmap = logo::Bitmap::from_bits(bits);
    read.picture = Picture(read.bitmap);
    const bool any = std::any_of(bits.begin(), bits.end(), [](char c) { return c == '0' || c == '1'; });
    read.pixels_held = any ? static_cast<int>(std::min<std::size_t>(bits.size(), logo::PIXELS)) : 0;
    read.bits_read = bits;
    return read;
}

// The country and network codes of a NOL header: 16-bit fields in the published
// layout, their low bytes where spaces stand for the zero bytes (as this program writes).
QString nol_network_code(QByteArrayView file)
{
    if (file.size() < 20 || !file.startsWith(QByteArrayView("NOL")))
        return {};
    const auto byte = [&file](int at) { return static_cast<unsigned char>(file[at]); };
    const bool spaced = file[3] == ' ';
    const int country = byte(6) + (spaced ? 0 : 256 * byte(7));
    const int network = byte(8) + (spaced ? 0 : 256 * byte(9));
    const QString code = QStringLiteral("%1 %2").arg(country, 3, 10, QLatin1Char('0')).arg(network, 2, 10, QLatin1Char('0'));
    return (country != 0 || network != 0) && logo::is_network_code(code.toStdString()) ? code : QString();
}
}  // namespace

LogoFile LogoFile::of(Picture picture, int width, int height)
{
    LogoFile read;
    read.bitmap = picture.top_left();
    read.width = width;
    read.height = height;
    read.picture = std::move(picture);
    return read;
}

QString kind_name(Kind kind)
{
    switch (kind) {
    case Kind::operator_logo:
        return QStringLiteral("operator logo");
    case Kind::caller_logo:
        return QStringLiteral("caller logo");
    case Kind::startup_logo:
        return QStringLiteral("startup logo");
    case Kind::picture_image:
        return QStringLiteral("picture message");
    case Kind::unknown:
        break;
    }
    return QStringLiteral("kind not stated");
}

std::span<const Format> formats()
{
    using namespace Qt::Literals::StringLiterals;
    static const Format table[] = {
        {".nol"_L1, "NOL files"_L1, "NOL filetype"_L1, {}, false, read_nol, [](const logo::Bitmap& b, Kind) { return nol_bytes(b); }},
        {".bmp"_L1, "BMP files"_L1, "BMP filetype"_L1, {}, true, nullptr, [](const logo::Bitmap& b, Kind) { return bmp_bytes(b); }},
        {".gif"_L1, "GIF files"_L1, {}, ".bmp"_L1, true, nullptr, nullptr},
        {".mcn"_L1, "MCN files"_L1, "MCN (Mosaicon) filetype"_L1, ".mcn"_L1, false, read_mcn,
         [](const logo::Bitmap& b, Kind) { return mcn_bytes(b); }},
        {".ngg"_L1, "NGG files"_L1, "NGG filetype"_L1, {}, false, read_ngg, [](const logo::Bitmap& b, Kind) { return ngg_bytes(b); }},
        {".nlm"_L1, "NLM files"_L1, "NLM filetype"_L1, {}, false, read_nlm, nlm_bytes},
        {".otb"_L1, "OTB files"_L1, "OTB filetype"_L1, {}, false, read_otb, [](const logo::Bitmap& b, Kind) { return otb_bytes(b); }},
        {".wbmp"_L1, "WBMP files"_L1, "WBMP filetype"_L1, {}, false, read_wbmp,
         [](const logo::Bitmap& b, Kind) { return wbmp_bytes(b); }},
        {".xpm"_L1, "XPM files"_L1, "XPM filetype"_L1, {}, false, read_xpm, [](const logo::Bitmap& b, Kind) { return xpm_bytes(b); }},
        {".png"_L1, "PNG files"_L1, "PNG filetype"_L1, {}, true, nullptr, [](const logo::Bitmap& b, Kind) { return png_bytes(b); }},
        {".nsl"_L1, "NSL files"_L1, {}, ".nlm"_L1, false, read_nsl, nullptr},
        {".npm"_L1, "NPM files"_L1, {}, ".nlm"_L1, false, read_npm, nullptr},
    };
    return table;
}

std::vector<const Format*> written_formats()
{
    std::vector<const Format*> out;
    for (const Format& f : formats())
        if (f.write)
            out.push_back(&f);
    return out;
}

QString extension_list(bool written_only)
{
    QStringList names;
    for (const Format& f : formats())
        if (f.write || !written_only)
            names << f.extension;
    return names.join(QStringLiteral(", "));
}

const Format* format_named(QStringView type)
{
    for (const Format& f : formats())
        if (type.compare(f.type_name(), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

bool holds(QStringView name, QLatin1StringView extension)
{
    return name.contains(extension, Qt::CaseSensitive) ||
           name.contains(QString(extension).toUpper(), Qt::CaseSensitive);
}

std::vector<const Format*> formats_in(QStringView name_or_path)
{
    const QStringView name = name_or_path.sliced(name_or_path.lastIndexOf(u'/') + 1);
    std::vector<const Format*> out;
    for (const Format& f : formats())
        if (holds(name, f.extension))
            out.push_back(&f);
    return out;
}

bool names_picture(QStringView name_or_path)
{
    const auto found = formats_in(name_or_path);
    return std::any_of(found.begin(), found.end(), [](const Format* f) { return f->picture; });
}

const Format* format_for_reading(QStringView name_or_path)
{
    const auto found = formats_in(name_or_path);
    const auto picture = std::find_if(found.begin(), found.end(), [](const Format* f) { return f->picture; });
    if (picture != found.end())
        return *picture;
    return found.empty() ? nullptr : found.front();
}

const Format* format_for_writing(QStringView name_or_path)
{
    const Format* last = nullptr;
    for (const Format* f : formats_in(name_or_path))
        if (f->write)
            last = f;
    return last;
}

void open_regular(QFile& file, const Path& path)
{
    // Non-blocking, so that opening a FIFO does not wait for a writer; a regular file
    // reads the same either way.
    const int fd = ::open(path.bytes().constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw FileError(path, qt_error_string(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError(path, not_a_file());
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileError(path, file.errorString());
    }
}

QByteArray read_bytes(const Path& path, qint64 limit)
{
    QFile file;
    open_regular(file, path);
    if (file.size() > limit)
        throw FileError(path, QStringLiteral("too large for a logo file (%1 bytes)").arg(file.size()));
    // The size may change under us: never more than the limit.
    QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError)
        throw FileError(path, file.errorString());
    if (bytes.size() > limit)
        throw FileError(path, QStringLiteral("too large for a logo file"));
    return bytes;
}

QByteArray read_head(const Path& path) { return read_bytes(path, MAX_LOGO_FILE); }

QByteArray text_items(QByteArrayView bytes) { return QByteArray::fromStdString(bytes::text_items(view(bytes))); }

std::string nol_bits(QByteArrayView file) { return bytes::nol_bits(view(file)); }

std::string mcn_bits(QByteArrayView file) { return bytes::mcn_bits(view(file)); }

LogoFile read_nol(QByteArrayView file)
{
    LogoFile read = lenient(nol_bits(file));
    read.kind = Kind::operator_logo;
    read.network_code = nol_network_code(file);
    return read;
}

LogoFile read_mcn(QByteArrayView file) { return lenient(mcn_bits(file)); }

QByteArray nol_bytes(const logo::Bitmap& bitmap) { return QByteArray::fromStdString(bytes::nol(bitmap)); }

QByteArray mcn_bytes(const logo::Bitmap& bitmap) { return QByteArray::fromStdString(bytes::mcn(bitmap)); }

QByteArray bmp_bytes(const logo::Bitmap& bitmap) { return QByteArray::fromStdString(bytes::bmp(bitmap)); }

QByteArray ngg_bytes(const logo::Bitmap& bitmap) { return QByteArray::fromStdString(bytes::ngg(bitmap)); }

QByteArray nlm_bytes(const logo::Bitmap& bitmap, Kind kind) { return QByteArray::fromStdString(bytes::nlm(bitmap, kind)); }

QByteArray otb_bytes(const logo::Bitmap& bitmap) { return QByteArray::fromStdString(bytes::otb(bitmap)); }

QByteArray wbmp_bytes(const logo::Bitmap& bitmap) { return QByteArray::fromStdString(bytes::wbmp(bitmap)); }

QByteArray xpm_bytes(const logo::Bitmap& bitmap) { return QByteArray::fromStdString(bytes::xpm(bitmap)); }

QByteArray png_bytes(const logo::Bitmap& bitmap) { return QByteArray::fromStdString(bytes::png(bitmap)); }

std::optional<LogoFile> read_plain_bmp(QByteArrayView file)
{
    std::optional<Picture> plain = bytes::plain_bmp_picture(view(file));
    if (!plain)
        return std::nullopt;
    // The picture's size, from the header plain_bmp_picture has checked: the old core
    // header has 16-bit fields, every later one 32-bit.
    const bool core = qFromLittleEndian<quint32>(file.data() + 14) == 12;
    const int width = core ? qFromLittleEndian<quint16>(file.data() + 18) : qFromLittleEndian<qint32>(file.data() + 18);
    const int height = std::abs(core ? qFromLittleEndian<qint16>(file.data() + 20) : qFromLittleEndian<qint32>(file.data() + 22));
    return LogoFile::of(std::move(*plain), width, height);
}

LogoFile decode_logo(QByteArrayView bytes, const Format& type, PictureDecoder pictures)
{
    if (type.read)
        return type.read(bytes);
    // The content decides what a picture is, whatever its name says. The image readers
    // would fill the rows a cut BMP lacks with whatever memory held.
    if (const auto cut = bytes::bmp_shortfall(view(bytes)))
        throw DecodeError(QStringLiteral("truncated: %1 x %2 pixels take %3 bytes, %4 are there")
                              .arg(cut->width)
                              .arg(cut->height)
                              .arg(cut->needed)
                              .arg(cut->held));
    // A cut GIF would show the part never sent as its first colour.
    if (bytes::gif_cut_short(view(bytes)))
        throw DecodeError(QStringLiteral("truncated: the file ends before its picture does"));
    if (auto plain = read_plain_bmp(bytes))
        return *plain;
    if (!pictures)
        throw DecodeError(QStringLiteral("cannot read pictures here"));
    return pictures(bytes);
}

LogoFile read_logo_with(const Path& path, const Format& type, PictureDecoder pictures)
{
    const QByteArray bytes = read_bytes(path, type.picture ? MAX_PICTURE_FILE : MAX_LOGO_FILE);
    try {
        return decode_logo(bytes, type, pictures);
    } catch (const DecodeError& e) {
        throw FileError(path, e.reason());
    }
}

namespace {
// Writes everything; the errno of the first failure, or 0.
int write_all(int fd, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR)
            return errno;
    }
    return 0;
}

constexpr int TEMPORARY_SLOTS = 16;

QByteArray temporary_name(const QByteArray& target, int slot)
{
    const qsizetype slash = target.lastIndexOf('/');
    return target.left(slash + 1) + '.' + target.mid(slash + 1) + '.' + QByteArray::number(slot) + ".tmp";
}

// Opens a temporary slot that no running save holds, locked for as long as it is
// open: a lock outlives no process, so a slot found unlocked was left by a save that
// was stopped. -1 with errno when the slot cannot be had.
int take_slot(const QByteArray& name)
{
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0)
        return -1;
    struct stat held {}, there {};
    // The slot must still be this file once locked: a save that just finished has
    // renamed it into place.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) ||
        ::stat(name.constData(), &there) != 0 || there.st_ino != held.st_ino || there.st_dev != held.st_dev ||
        ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        errno = EBUSY;
        return -1;
    }
    return fd;
}

// Removes what stopped saves of the same target left in the slots after `from`.
void remove_stale_slots(const QByteArray& target, int from)
{
    for (int slot = from; slot < TEMPORARY_SLOTS; ++slot) {
        const QByteArray name = temporary_name(target, slot);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0)
            return;
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat held {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_ino == st.st_ino &&
            held.st_dev == st.st_dev && S_ISREG(held.st_mode))
            ::unlink(name.constData());
        ::close(fd);
    }
}
}  // namespace

void write_file(const Path& path, QByteArrayView bytes)
{
    QByteArray target = path.bytes();
    struct stat st {};
    const bool exists = ::stat(target.constData(), &st) == 0;
    // Written in place, a FIFO would wait for a reader; replaced, it would be lost.
    if (exists && !S_ISREG(st.st_mode))
        throw FileError(path, not_a_file());
    // A symbolic link keeps pointing where it did: the file it names is replaced.
    if (char* real = exists ? ::realpath(target.constData(), nullptr) : nullptr) {
        target = real;
        std::free(real);
    }

    QByteArray temporary;
    int fd = -1;
    int slot = 0;
    for (; slot < TEMPORARY_SLOTS && fd < 0; ++slot) {
        temporary = temporary_name(target, slot);
        fd = take_slot(temporary);
        if (fd < 0 && errno != EBUSY && errno != ELOOP && errno != EISDIR)
            break;
    }
    if (fd < 0) {
        // No temporary file beside it, yet the file itself may be writable.
        fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0)
            throw FileError(path, qt_error_string(errno));
        int error = write_all(fd, bytes);
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error != 0)
            throw FileError(path, qt_error_string(error));
        return;
    }
    if (exists)
        ::fchmod(fd, st.st_mode & 07777);
    int error = write_all(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // Renamed while still locked, so that no other save takes the slot meanwhile.
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.constData());
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        throw FileError(path, qt_error_string(error));
    remove_stale_slots(target, slot);
}

std::optional<logo::Kind> logo_kind(Kind kind)
{
    switch (kind) {
    case Kind::operator_logo:
        return logo::Kind::operator_logo;
    case Kind::caller_logo:
        return logo::Kind::caller_logo;
    case Kind::startup_logo:
        return logo::Kind::startup_logo;
    case Kind::picture_image:
        return logo::Kind::picture_message;
    case Kind::unknown:
        break;
    }
    return std::nullopt;
}

Kind file_kind(logo::Kind kind)
{
    static constexpr Kind KINDS[] = {Kind::operator_logo, Kind::caller_logo, Kind::startup_logo, Kind::picture_image};
    return KINDS[static_cast<int>(kind)];
}

bool type_holds(const Format& type, logo::Kind kind, logo::Size size)
{
    using namespace Qt::Literals::StringLiterals;
    if (type.extension == ".nol"_L1 || type.extension == ".mcn"_L1)
        return kind == logo::Kind::operator_logo;
    if (type.extension == ".ngg"_L1 || type.extension == ".wbmp"_L1 || type.extension == ".xpm"_L1)
        return size == logo::Size{};
    return true;
}

QString extensions_holding(logo::Kind kind, logo::Size size)
{
    QStringList out;
    for (const Format* f : written_formats())
        if (type_holds(*f, kind, size))
            out << QString(f->extension);
    return out.join(QStringLiteral(", "));
}

Opening opening(const LogoFile& read, const Format& type, logo::Kind kind, logo::Size size)
{
    const logo::Kind editing = kind;
    if (const auto stated = logo_kind(read.kind))
        kind = *stated;
    else if (!type_holds(type, kind, size))
        kind = logo::Kind::operator_logo;
    const auto& k = logo::kind_info(kind);
    if (logo::kind_holds(kind, read.picture.width(), read.picture.height()))
        return {kind, {read.picture.width(), read.picture.height()}};
    return {kind, kind == editing ? size : logo::Size{k.width, k.height}};
}

logo::Bitmap logo_of_size(const LogoFile& read, logo::Size size)
{
    logo::Bitmap out(size);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            out.set_pixel(x, y, read.picture.pixel(x, y));
    return out;
}

bool write_logo(const Path& path, const logo::Bitmap& logo, Kind kind)
{
    // Writing each type in turn would leave the file holding an earlier type's bytes
    // if the program stopped between the writes.
    const Format* type = format_for_writing(path.text());
    if (type)
        write_file(path, type->write(logo, kind));
    return type != nullptr;
}

}  // namespace files
