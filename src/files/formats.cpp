#include "files/formats.h"

#include "model/logo.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {
// The header of a NOL file as this program writes it. 0xE6 is U+0107 in code page
// 1250, written as that byte whatever code page the system runs under.
constexpr char NOL_HEADER[] = "NOL \x01 \xE6 \x02 H \x0E \x01 \x01 S ";
constexpr qsizetype NOL_HEADER_SIZE = sizeof(NOL_HEADER) - 1;  // 20
constexpr char MCN_MAGIC[] = "TELORIKA_NET MosaiconO";
constexpr qsizetype MCN_MAGIC_SIZE = sizeof(MCN_MAGIC) - 1;  // 22

bool is_bit(char c) { return c == '0' || c == '1'; }

QString not_a_file() { return QStringLiteral("not a file"); }

// Files in the published layout carry binary country and network codes, which
// may be the bytes '0' or '1' (country 560, network 48) or a line end (network 10):
// a complete header there is taken by position rather than searched for bits.
bool published_layout(QByteArrayView file)
{
    if (file.size() < NOL_HEADER_SIZE + logo::PIXELS || !file.startsWith(QByteArrayView("NOL")))
        return false;
    const QByteArrayView bits = file.sliced(NOL_HEADER_SIZE, logo::PIXELS);
    return std::all_of(bits.begin(), bits.end(), is_bit);
}
}  // namespace

std::span<const Format> formats()
{
    using namespace Qt::Literals::StringLiterals;
    static const Format table[] = {
        {".nol"_L1, "NOL files"_L1, "NOL filetype"_L1, {}, false, nol_bits, nol_bytes},
        {".bmp"_L1, "BMP files"_L1, "BMP filetype"_L1, {}, true, nullptr, bmp_bytes},
        {".gif"_L1, "GIF files"_L1, {}, ".bmp"_L1, true, nullptr, nullptr},
        {".mcn"_L1, "MCN files"_L1, "MCN (Mosaicon) filetype"_L1, ".mcn"_L1, false, mcn_bits, mcn_bytes},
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

QByteArray read_head(const Path& path)
{
    QFile file;
    open_regular(file, path);
    QByteArray bytes = file.read(std::min(MAX_TEXT_FILE, std::max<qint64>(file.size(), 4096)));
    if (file.error() != QFileDevice::NoError)
        throw FileError(path, file.errorString());
    return bytes;
}

QByteArray text_items(QByteArrayView bytes)
{
    QByteArray text;
    text.reserve(bytes.size());
    for (const char c : bytes)
        if (c != ',' && c != '\r' && c != '\n')
            text.append(c);
    return text;
}

std::string nol_bits(QByteArrayView file)
{
    if (published_layout(file))
        return std::string(file.sliced(NOL_HEADER_SIZE, logo::PIXELS).toByteArray().toStdString());
    const QByteArray text = text_items(file);
    const qsizetype look = std::min<qsizetype>(text.size(), 100);
    for (qsizetype p = 0; p < look; ++p)
        if (is_bit(text[p]))
            return text.sliced(p, std::min<qsizetype>(logo::PIXELS, text.size() - p)).toStdString();
    return text.toStdString();
}

std::string mcn_bits(QByteArrayView file)
{
    // The magic is skipped by position, not compared.
    const QByteArray text = text_items(file);
    return logo::from_hex_to_bin(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))
                                     .substr(std::min<std::size_t>(static_cast<std::size_t>(text.size()),
                                                                   MCN_MAGIC_SIZE)));
}

QByteArray nol_bytes(const logo::Bitmap& bitmap)
{
    QByteArray out(NOL_HEADER, NOL_HEADER_SIZE);
    out.append(QByteArray::fromStdString(bitmap.bits()));
    out.append("\r\n");
    return out;
}

QByteArray mcn_bytes(const logo::Bitmap& bitmap)
{
    QByteArray out(MCN_MAGIC, MCN_MAGIC_SIZE);
    out.append(QByteArray::fromStdString(bitmap.hex()));
    out.append("\r\n");
    return out;
}

QByteArray bmp_bytes(const logo::Bitmap& bitmap)
{
    // One bit per pixel, uncompressed, bottom row first, rows padded to four bytes:
    // the form every tool of the field reads. Palette entry 0 is black, 1 white.
    constexpr int ROW = (logo::WIDTH + 31) / 32 * 4;  // 12
    constexpr int PIXEL_DATA = 14 + 40 + 8;
    constexpr int SIZE = PIXEL_DATA + ROW * logo::HEIGHT;  // 230
    QByteArray out(SIZE, '\0');
    auto put16 = [&out](int at, quint16 v) { qToLittleEndian(v, out.data() + at); };
    auto put32 = [&out](int at, quint32 v) { qToLittleEndian(v, out.data() + at); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, SIZE);
    put32(10, PIXEL_DATA);
    put32(14, 40);
    put32(18, logo::WIDTH);
    put32(22, logo::HEIGHT);
    put16(26, 1);
    put16(28, 1);
    put32(34, ROW * logo::HEIGHT);
    put32(38, 3780);  // 96 dpi
    put32(42, 3780);
    put32(46, 2);
    put32(50, 2);
    put32(58, 0x00FFFFFF);  // entry 0 stays black
    for (int y = 0; y < logo::HEIGHT; ++y) {
        char* row = out.data() + PIXEL_DATA + (logo::HEIGHT - 1 - y) * ROW;
        for (int x = 0; x < logo::WIDTH; ++x)
            if (!bitmap.pixel(x, y))
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
    return out;
}

namespace {
// Writes everything and closes; the errno of the first failure, or 0.
int write_and_close(int fd, QByteArrayView bytes, bool sync)
{
    int error = 0;
    for (qsizetype done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR)
            error = errno;
    }
    if (error == 0 && sync && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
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
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        // No temporary file beside it, yet the file itself may be writable.
        fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0)
            throw FileError(path, qt_error_string(errno));
        if (const int error = write_and_close(fd, bytes, false))
            throw FileError(path, qt_error_string(error));
        return;
    }
    if (exists)
        ::fchmod(fd, st.st_mode & 07777);
    int error = write_and_close(fd, bytes, true);
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        throw FileError(path, qt_error_string(error));
    }
}

std::optional<std::string> read_text_logo(const Path& path, const QString& name)
{
    for (const Format* f : formats_in(name))
        if (f->read)
            return f->read(read_head(path));
    return std::nullopt;
}

bool write_logo(const Path& path, const logo::Bitmap& logo)
{
    // Writing each type in turn would leave the file holding an earlier type's bytes
    // if the program stopped between the writes.
    const Format* last = nullptr;
    for (const Format* f : formats_in(path.text()))
        if (f->write)
            last = f;
    if (last)
        write_file(path, last->write(logo));
    return last != nullptr;
}

}  // namespace files
