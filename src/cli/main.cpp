// mosaicon-cli: converts, shows and describes logo files with the editor's own format code.
#include "files/formats.h"
#include "files/picture_module.h"
#include "model/logo.h"
#include "mosaicon_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString usage()
{
    return QStringLiteral(
               "Usage: mosaicon-cli convert IN OUT\n"
               "       mosaicon-cli convert [--from TYPE] [--to TYPE] IN OUT\n"
               "       mosaicon-cli convert [--from TYPE] --to TYPE --out DIR IN...\n"
               "       mosaicon-cli show FILE\n"
               "       mosaicon-cli info FILE...\n"
               "       mosaicon-cli --help | --version\n"
               "\n"
               "convert  reads IN as Mosaicon opens it and writes OUT as Mosaicon saves it;\n"
               "         IN or OUT may be - for standard input or output. With --out, each IN\n"
               "         is written into DIR under its own name with the new extension, never\n"
               "         over another IN.\n"
               "show     prints the logo as 14 lines of 72 characters, '#' set and '.' clear.\n"
               "info     prints each file's type, size, kind and network code, if it has one.\n"
               "\n"
               "The type comes from the name, as in the editor, in lower or upper case, or\n"
               "from --from and --to: an extension without the dot (ngg, nol, ...).\n"
               "%1 are read, %2 written. A file shorter than a\n"
               "logo converts with a warning; the rest of its logo is clear. Exit status: 0 done,\n"
               "1 a file could not be read, decoded or written or holds no logo, 2 wrong\n"
               "arguments or a name of no known type.\n")
        .arg(files::extension_list(false), files::extension_list(true));
}

enum Exit { OK = 0, FILE_FAILED = 1, USAGE_ERROR = 2 };

// What went wrong, about which file if any (its name as given).
struct Failure {
    int code;
    QString text;
    QByteArray path = {};
};

void report(const QByteArray& path, const QString& text)
{
    std::fputs("mosaicon-cli: ", stderr);
    if (!path.isEmpty()) {
        std::fwrite(path.constData(), 1, static_cast<std::size_t>(path.size()), stderr);
        std::fputs(": ", stderr);
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Pictures other than the plain one-bit BMP are read by the editor's code in a module:
// beside the tool in the build folder, in the private library folder once installed.
QString picture_module()
{
    const QString name = QStringLiteral("mosaicon-pictures.so");
    const QDir beside(QCoreApplication::applicationDirPath());
    if (beside.exists(name))
        return beside.filePath(name);
    return QDir::cleanPath(beside.filePath(QStringLiteral(MOSAICON_MODULES_FROM_BIN "/") + name));
}

// The image libraries also print why a picture failed ("libpng error: ..."), straight to
// standard error: the reason comes back with the failure, and the tool says it once.
class QuietImageReaders {
public:
    QuietImageReaders()
    {
        std::fflush(stderr);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~QuietImageReaders()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietImageReaders(const QuietImageReaders&) = delete;
    QuietImageReaders& operator=(const QuietImageReaders&) = delete;

private:
    int saved_ = -1;
};

// Loaded once, by the first picture that needs it.
files::LogoFile decode_picture(QByteArrayView bytes)
{
    static QLibrary module(picture_module());
    static const auto decode = reinterpret_cast<mosaicon_decode_picture_fn>(module.resolve(MOSAICON_DECODE_PICTURE));
    if (!decode)
        throw files::DecodeError(QStringLiteral("cannot read pictures: ") + module.errorString());
    std::string pixels(std::size_t(files::MAX_SIDE) * files::MAX_SIDE, '0');
    char reason[512];
    int width = 0, height = 0;
    int failed = 0;
    {
        const QuietImageReaders quiet;
        failed = decode(bytes.data(), bytes.size(), pixels.data(), &width, &height, reason, sizeof reason);
    }
    if (failed != 0)
        throw files::DecodeError(QString::fromUtf8(reason));
    files::Picture picture(width, height);
    for (int y = 0, at = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.set_pixel(x, y, pixels[std::size_t(at++)] == '1');
    return files::LogoFile::of(std::move(picture), width, height);
}

const files::Format& type_option(const QByteArray& value, bool writing)
{
    const files::Format* type = files::format_named(QString::fromLocal8Bit(value));
    if (!type || (writing && !type->write))
        throw Failure{USAGE_ERROR, QStringLiteral("%1 is not a type Mosaicon %2 (%3)")
                                       .arg(QString::fromLocal8Bit(value), writing ? QStringLiteral("writes") : QStringLiteral("reads"),
                                            files::extension_list(writing))};
    return *type;
}

QByteArray read_standard_input()
{
    QByteArray bytes;
    char buffer[65536];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, stdin)) {
        bytes.append(buffer, static_cast<qsizetype>(n));
        if (bytes.size() > files::MAX_PICTURE_FILE)
            throw Failure{FILE_FAILED, QStringLiteral("too large for a logo file"), "-"};
    }
    if (std::ferror(stdin))
        throw Failure{FILE_FAILED, QStringLiteral("cannot read standard input"), "-"};
    return bytes;
}

// A logo as the editor opens it: the file as read, and the logo in the kind and size it
// opens in.
struct Opened {
    files::LogoFile read;
    logo::Kind kind = logo::Kind::operator_logo;
    logo::Bitmap bitmap;
};

// The editor's open, as a new editor window has it, with an operator logo: a picture by
// the path, other types by the file's name, unless `from` names the type. A file that
// holds no logo at all is refused.
Opened read_logo(const QByteArray& arg, const files::Format* from)
{
    files::LogoFile read;
    const files::Format* type = from;
    if (arg == "-") {
        if (!from)
            throw Failure{USAGE_ERROR, QStringLiteral("standard input needs --from TYPE")};
        try {
            read = files::decode_logo(read_standard_input(), *from, decode_picture);
        } catch (const files::DecodeError& e) {
            throw Failure{FILE_FAILED, e.reason(), arg};
        }
    } else {
        const files::Path path = files::Path::from_bytes(arg);
        const QString name = QFileInfo(path.text()).fileName();
        if (!from && name == QStringLiteral("new_logo"))
            return {};
        if (!type)
            type = files::format_for_reading(name);
        if (!type)
            throw Failure{USAGE_ERROR, QStringLiteral("not a logo type Mosaicon reads (%1)").arg(files::extension_list(false)), arg};
        read = files::read_logo_with(path, *type, decode_picture);
    }
    if (read.pixels_held == 0)
        throw Failure{FILE_FAILED, QStringLiteral("holds no logo: not one pixel"), arg};
    // A file that states its kind keeps it, in its own size.
    const files::Opening o = files::opening(read, *type, logo::Kind::operator_logo, logo::Size{});
    logo::Bitmap bitmap = o.size == logo::Size{} ? read.bitmap : files::logo_of_size(read, o.size);
    return {std::move(read), o.kind, std::move(bitmap)};
}

// What a logo lost on the way in, said once.
void warn_if_cut(const QByteArray& name, const Opened& logo, const files::Format* from)
{
    const files::LogoFile& read = logo.read;
    if (read.pixels_held < logo::PIXELS)
        report(name, QStringLiteral("warning: holds %1 of the logo's %2 pixels; the rest are clear")
                         .arg(read.pixels_held)
                         .arg(logo::PIXELS));
    // Pictures are read top-left whatever their size, as the editor opens them.
    const bool picture = from ? from->picture : files::names_picture(QString::fromLocal8Bit(name));
    if ((read.width > logo.bitmap.width() || read.height > logo.bitmap.height()) && !picture)
        report(name, QStringLiteral("warning: holds a picture of %1 x %2 pixels; only its top-left %3 x %4 are kept")
                         .arg(read.width)
                         .arg(read.height)
                         .arg(logo.bitmap.width())
                         .arg(logo.bitmap.height()));
}

// The kind the logo is written as, or the editor's refusal to save a kind in a type that
// cannot hold it, about the file it came from. Operator and caller logos are one 72 x 14
// picture: a conversion between their types takes the kind the type holds, as the peers'
// converters do.
files::Kind kind_to_write(const QByteArray& in, const files::Format& type, const Opened& logo)
{
    if (files::type_holds(type, logo.kind, logo.bitmap.size()))
        return files::file_kind(logo.kind);
    if (logo.bitmap.size() == logo::Size{} && files::type_holds(type, logo::Kind::operator_logo, logo.bitmap.size()))
        return files::file_kind(logo::Kind::operator_logo);
    const std::string_view title = logo::kind_info(logo.kind).title;
    throw Failure{FILE_FAILED,
                  QStringLiteral("%1 files cannot hold a %2 of %3 x %4 pixels; write it as %5")
                      .arg(type.type_name().toUpper(), QString::fromLatin1(title.data(), qsizetype(title.size())).toLower())
                      .arg(logo.bitmap.width())
                      .arg(logo.bitmap.height())
                      .arg(files::extensions_holding(logo.kind, logo.bitmap.size())),
                  in};
}

// The editor's save: the type by the name, unless `to` names it.
void write_logo(const QByteArray& arg, const files::Format* to, const Opened& logo, const QByteArray& in)
{
    if (arg == "-") {
        if (!to)
            throw Failure{USAGE_ERROR, QStringLiteral("standard output needs --to TYPE")};
        const QByteArray bytes = to->write(logo.bitmap, kind_to_write(in, *to, logo));
        if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) !=
                static_cast<std::size_t>(bytes.size()) ||
            std::fflush(stdout) != 0)
            throw Failure{FILE_FAILED, QStringLiteral("cannot write standard output"), arg};
        return;
    }
    const files::Path path = files::Path::from_bytes(arg);
    const files::Format* type = to ? to : files::format_for_writing(path.text());
    if (!type)
        throw Failure{USAGE_ERROR, QStringLiteral("not a logo type Mosaicon writes (%1)").arg(files::extension_list(true)), arg};
    files::write_file(path, type->write(logo.bitmap, kind_to_write(in, *type, logo)));
}

// Runs one file's work; the exit status it earns, its failure reported.
template <typename F>
int each(F&& work)
{
    try {
        work();
        return OK;
    } catch (const Failure& f) {
        report(f.path, f.text);
        return f.code;
    } catch (const files::FileError& e) {
        report(e.native_path(), e.reason());
        return FILE_FAILED;
    }
}

// A file as the system knows it, whatever name reaches it.
struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> file_id(const QByteArray& path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

int convert(const std::vector<QByteArray>& args)
{
    const files::Format* from = nullptr;
    const files::Format* to = nullptr;
    std::optional<QByteArray> folder;
    std::vector<QByteArray> names;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const QByteArray& a = args[i];
        if (a != "--from" && a != "--to" && a != "--out") {
            names.push_back(a);
            continue;
        }
        if (i + 1 == args.size())
            throw Failure{USAGE_ERROR, QStringLiteral("%1 needs a value; see mosaicon-cli --help").arg(QString::fromLatin1(a))};
        const QByteArray& value = args[++i];
        if (a == "--from")
            from = &type_option(value, false);
        else if (a == "--to")
            to = &type_option(value, true);
        else
            folder = value;
    }
    if (!folder) {
        if (names.size() != 2)
            throw Failure{USAGE_ERROR, QStringLiteral("wrong arguments; see mosaicon-cli --help")};
        const Opened logo = read_logo(names[0], from);
        warn_if_cut(names[0], logo, from);
        write_logo(names[1], to, logo, names[0]);
        return OK;
    }
    if (!to || names.empty() || std::find(names.begin(), names.end(), "-") != names.end())
        throw Failure{USAGE_ERROR, QStringLiteral("--out DIR needs --to TYPE and files to convert; see mosaicon-cli --help")};
    // The files given, as they are before anything is written: a.nol converted into the
    // folder a.ngg is in would replace a.ngg before it was read.
    std::vector<std::optional<FileId>> given;
    for (const QByteArray& in : names)
        given.push_back(file_id(in));
    int worst = OK;
    for (std::size_t i = 0; i < names.size(); ++i)
        worst = std::max(worst, each([&] {
                             const QByteArray& in = names[i];
                             const Opened logo = read_logo(in, from);
                             warn_if_cut(in, logo, from);
                             QByteArray name = in.mid(in.lastIndexOf('/') + 1);
                             if (const qsizetype dot = name.lastIndexOf('.'); dot > 0)
                                 name.truncate(dot);
                             const QByteArray out = *folder + '/' + name + '.' + to->type_name().toLatin1();
                             if (const auto target = file_id(out); target && target != given[i] &&
                                                                   std::find(given.begin(), given.end(), target) != given.end())
                                 throw Failure{FILE_FAILED,
                                               QStringLiteral("not written: %1 is another of the files to convert")
                                                   .arg(QFile::decodeName(out)),
                                               in};
                             write_logo(out, to, logo, in);
                         }));
    return worst;
}

int info(const std::vector<QByteArray>& names)
{
    int worst = OK;
    for (const QByteArray& in : names)
        worst = std::max(worst, each([&] {
                             const files::LogoFile read = read_logo(in, nullptr).read;
                             const files::Format* type = files::format_for_reading(files::Path::from_bytes(in).text());
                             QString line = QStringLiteral("%1, %2 x %3, %4")
                                                .arg(type ? type->type_name() : QStringLiteral("none"))
                                                .arg(read.width)
                                                .arg(read.height)
                                                .arg(files::kind_name(read.kind));
                             if (!read.network_code.isEmpty())
                                 line += QStringLiteral(", network ") + read.network_code;
                             if (read.pixels_held < logo::PIXELS)
                                 line += QStringLiteral(", short: %1 of %2 pixels").arg(read.pixels_held).arg(logo::PIXELS);
                             std::fwrite(in.constData(), 1, static_cast<std::size_t>(in.size()), stdout);
                             std::printf(": %s\n", line.toLocal8Bit().constData());
                         }));
    return worst;
}

// File names are taken as the bytes the system gave, not decoded to text and back.
int run(const std::vector<QByteArray>& args)
{
    if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
        std::fputs(qPrintable(usage()), stdout);
        return OK;
    }
    if (args.size() == 2 && (args[1] == "--version" || args[1] == "-v")) {
        std::puts("mosaicon-cli " MOSAICON_VERSION);
        return OK;
    }
    if (args.size() >= 2 && args[1] == "convert")
        return convert({args.begin() + 2, args.end()});
    if (args.size() == 3 && args[1] == "show") {
        std::fputs(logo::text_picture(read_logo(args[2], nullptr).read.bitmap.bits()).c_str(), stdout);
        return OK;
    }
    if (args.size() >= 3 && args[1] == "info")
        return info({args.begin() + 2, args.end()});
    throw Failure{USAGE_ERROR, QStringLiteral("wrong arguments; see mosaicon-cli --help")};
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // image plugins and the picture module are found through it
    int done = OK;
    const int failed = each([&] { done = run(std::vector<QByteArray>(argv, argv + argc)); });
    return failed != OK ? failed : done;
}
