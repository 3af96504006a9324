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

struct Failure {
    int code;
    QString text;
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

logo::Bitmap read_picture(const QString& path)
{
    QLibrary module(picture_module());
    const auto read = reinterpret_cast<mosaicon_read_picture_fn>(module.resolve(MOSAICON_READ_PICTURE));
    if (!read)
        throw Failure{FILE_FAILED, QStringLiteral("cannot read pictures: ") + module.errorString()};
    std::string bits(logo::PIXELS, '0');
    char reason[512];
    if (read(path.toUtf8().constData(), bits.data(), reason, sizeof reason) != 0)
        throw files::FileError(path, QString::fromUtf8(reason));
    return logo::Bitmap::from_bits(bits);
}

// The editor's open: a picture by the path, NOL or MCN by the file's name.
logo::Bitmap read_logo(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (files::names_picture(path))
        return read_picture(path);
    if (name == QStringLiteral("new_logo"))
        return {};
    // As in a grid: exactly 1008 bits, only '1' counts as set.
    if (auto bits = files::read_text_logo(path, name))
        return logo::Bitmap::from_bits(*bits);
    throw Failure{USAGE_ERROR,
                  path + QStringLiteral(": not a logo type Mosaicon reads (%1)").arg(files::extension_list(false))};
}

void write_logo(const QString& path, const logo::Bitmap& bitmap)
{
    if (files::write_logo(path, bitmap) == 0)
        throw Failure{USAGE_ERROR,
                      path + QStringLiteral(": not a logo type Mosaicon writes (%1)").arg(files::extension_list(true))};
}

void show(const logo::Bitmap& bitmap)
{
    std::fputs(logo::text_picture(bitmap.bits()).c_str(), stdout);
}

int run(const QStringList& args)
{
    if (args.size() == 2 && (args[1] == QStringLiteral("--help") || args[1] == QStringLiteral("-h"))) {
        std::fputs(qPrintable(usage()), stdout);
        return OK;
    }
    if (args.size() == 2 && (args[1] == QStringLiteral("--version") || args[1] == QStringLiteral("-v"))) {
        std::puts("mosaicon-cli " MOSAICON_VERSION);
        return OK;
    }
    if (args.size() == 4 && args[1] == QStringLiteral("convert")) {
        write_logo(args[3], read_logo(args[2]));
        return OK;
    }
    if (args.size() == 3 && args[1] == QStringLiteral("show")) {
        show(read_logo(args[2]));
        return OK;
    }
    throw Failure{USAGE_ERROR, QStringLiteral("wrong arguments; see mosaicon-cli --help")};
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // image plugins and the picture module are found through it
    try {
        return run(QCoreApplication::arguments());
    } catch (const Failure& f) {
        std::fprintf(stderr, "mosaicon-cli: %s\n", qPrintable(f.text));
        return f.code;
    } catch (const files::FileError& e) {
        std::fprintf(stderr, "mosaicon-cli: %s: %s\n", qPrintable(e.path()), qPrintable(e.reason()));
        return FILE_FAILED;
    }
}
