// mosaicon-cli: converts and shows logo files with the editor's own format code.
#include "files/formats.h"
#include "files/picture_module.h"
#include "model/logo.h"
#include "mosaicon_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <cstdio>
#include <vector>

namespace {
QString usage()
{
    return QStringLiteral(
               "Usage: mosaicon-cli convert IN OUT\n"
               "       mosaicon-cli show FILE\n"
               "       mosaicon-cli --help | --version\n"
               "\n"
               "convert  reads IN as Mosaicon opens it and writes OUT as Mosaicon saves it.\n"
               "show     prints the logo as 14 lines of 72 characters, '#' set and '.' clear.\n"
               "\n"
               "The type comes from the name, as in the editor, in lower or upper case:\n"
               "%1 are read, %2 written. Exit status: 0 done, 1 a file could\n"
               "not be read, decoded or written, 2 wrong arguments or a name of no known type.\n")
        .arg(files::extension_list(false), files::extension_list(true));
}

enum Exit { OK = 0, FILE_FAILED = 1, USAGE_ERROR = 2 };

// What went wrong, about which file if any (its name as given).
struct Failure {
    int code;
    QString text;
    QByteArray path = {};
};

// Pictures are read by the editor's code in a module: beside the tool in the build
// folder, in the private library folder once installed.
QString picture_module()
{
    const QString name = QStringLiteral("mosaicon-pictures.so");
    const QDir beside(QCoreApplication::applicationDirPath());
    if (beside.exists(name))
        return beside.filePath(name);
    return QDir::cleanPath(beside.filePath(QStringLiteral(MOSAICON_MODULES_FROM_BIN "/") + name));
}

logo::Bitmap read_picture(const files::Path& path)
{
    QLibrary module(picture_module());
    const auto read = reinterpret_cast<mosaicon_read_picture_fn>(module.resolve(MOSAICON_READ_PICTURE));
    if (!read)
        throw Failure{FILE_FAILED, QStringLiteral("cannot read pictures: ") + module.errorString()};
    std::string bits(logo::PIXELS, '0');
    char reason[512];
    if (read(path.bytes().constData(), bits.data(), reason, sizeof reason) != 0)
        throw files::FileError(path, QString::fromUtf8(reason));
    return logo::Bitmap::from_bits(bits);
}

// The editor's open: a picture by the path, NOL or MCN by the file's name.
logo::Bitmap read_logo(const files::Path& path)
{
    const QString name = QFileInfo(path.text()).fileName();
    if (files::names_picture(name))
        return read_picture(path);
    if (name == QStringLiteral("new_logo"))
        return {};
    // As in a grid: exactly 1008 bits, only '1' counts as set.
    if (auto bits = files::read_text_logo(path, name))
        return logo::Bitmap::from_bits(*bits);
    throw Failure{USAGE_ERROR, QStringLiteral("not a logo type Mosaicon reads (%1)").arg(files::extension_list(false)),
                  path.bytes()};
}

void write_as_saved(const files::Path& path, const logo::Bitmap& bitmap)
{
    if (!files::write_logo(path, bitmap))
        throw Failure{USAGE_ERROR, QStringLiteral("not a logo type Mosaicon writes (%1)").arg(files::extension_list(true)),
                      path.bytes()};
}

void show(const logo::Bitmap& bitmap)
{
    std::fputs(logo::text_picture(bitmap.bits()).c_str(), stdout);
}

// File names are taken as the bytes the system gave, not decoded to text and back.
int run(const std::vector<QByteArray>& args)
{
    const auto file = [&args](std::size_t i) { return files::Path::from_bytes(args[i]); };
    if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
        std::fputs(qPrintable(usage()), stdout);
        return OK;
    }
    if (args.size() == 2 && (args[1] == "--version" || args[1] == "-v")) {
        std::puts("mosaicon-cli " MOSAICON_VERSION);
        return OK;
    }
    if (args.size() == 4 && args[1] == "convert") {
        write_as_saved(file(3), read_logo(file(2)));
        return OK;
    }
    if (args.size() == 3 && args[1] == "show") {
        show(read_logo(file(2)));
        return OK;
    }
    throw Failure{USAGE_ERROR, QStringLiteral("wrong arguments; see mosaicon-cli --help")};
}

void report(const QByteArray& path, const QString& text)
{
    std::fputs("mosaicon-cli: ", stderr);
    if (!path.isEmpty()) {
        std::fwrite(path.constData(), 1, static_cast<std::size_t>(path.size()), stderr);
        std::fputs(": ", stderr);
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // image plugins and the picture module are found through it
    try {
        return run(std::vector<QByteArray>(argv, argv + argc));
    } catch (const Failure& f) {
        report(f.path, f.text);
        return f.code;
    } catch (const files::FileError& e) {
        report(e.native_path(), e.reason());
        return FILE_FAILED;
    }
}
