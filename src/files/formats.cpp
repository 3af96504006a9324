#include "files/formats.h"

#include "files/logo_bytes.h"
#include "model/logo.h"

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {
QString not_a_file() { return QStringLiteral("not a file"); }

std::string_view view(QByteArrayView bytes) { return {bytes.data(), static_cast<std::size_t>(bytes.size())}; }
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

QByteArray text_items(QByteArrayView bytes) { return QByteArray::fromStdString(bytes::text_items(view(bytes))); }

std::string nol_bits(QByteArrayView file) { return bytes::nol_bits(view(file)); }

std::string mcn_bits(QByteArrayView file) { return bytes::mcn_bits(view(file)); }

QByteArray nol_bytes(const logo::Bitmap& bitmap) { return QByteArray::fromStdString(bytes::nol(bitmap)); }

QByteArray mcn_bytes(const logo::Bitmap& bitmap) { return QByteArray::fromStdString(bytes::mcn(bitmap)); }

QByteArray bmp_bytes(const logo::Bitmap& bitmap) { return QByteArray::fromStdString(bytes::bmp(bitmap)); }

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
