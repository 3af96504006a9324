/*
 * Starts the logo editor. Help and version requests are answered before any Qt object exists.
 * Otherwise it builds the QApplication and applies the program-wide settings, then takes at most
 * one file name from the arguments left after Qt's own. It then creates the editor window over a
 * Module1 and a phone link, shows it, opens the named file if there is one, and runs the event
 * loop.
 */
#include "main_window/main_window.h"
#include "mosaicon_config.h"
#include "phone/link/module_link.h"
#include "phone/link/worker_link.h"
#include "platform/font_warmup.h"
#include "platform/painted_icon_style.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {
constexpr char USAGE[] =
    "Usage: mosaicon [FILE]\n"
    "\n"
    "Mosaicon draws operator logos: the 72 x 14 pictures that older Nokia phones\n"
    "show in place of the network's name. FILE is a logo to open at start: .nol,\n"
    ".mcn, .bmp or .gif.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "  -v, --version  show the version and exit\n"
    "\n"
    "The manual opens with F1 in the editor.\n";

// Answered before the application object exists, so that they need no display.
std::optional<int> answer_at_once(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Scanning stops at "--", so "mosaicon -- -h" opens a file called -h instead of printing
        // help.
        if (arg == "--")
            break;
        if (arg == "-h" || arg == "--help") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (arg == "-v" || arg == "--version") {
            std::puts("mosaicon " MOSAICON_VERSION);
            return 0;
        }
    }
    return std::nullopt;
}

// The file named on the command line, if any, once Qt has taken its own options.
std::optional<QString> file_argument(QStringList args)
{
    // The first entry is the program itself.
    args.removeFirst();
    QStringList files;
    bool options = true;
    for (const QString& arg : args) {
        // Only the first "--" ends options; later ones count as files. A lone "-" is a file even
        // before "--", since options need more than one character.
        if (options && arg == QStringLiteral("--"))
            options = false;
        else if (options && arg.startsWith(u'-') && arg.size() > 1)
            throw std::invalid_argument("unknown option " + arg.toStdString());
        else
            files << arg;
    }
    if (files.size() > 1)
        throw std::invalid_argument("one file at a time");
    return files.isEmpty() ? std::nullopt : std::optional(files.front());
}

// Opened as the open dialog's open button would; a file that cannot be opened is
// reported and leaves the new logo in place.
void open_at_start(MainWindow& form, Module1& module1, const QString& file)
{
    const QFileInfo info(file);
    // The open dialog's folder moves to the file's folder only when the open succeeds.
    if (form.open_logo(info.absoluteFilePath(), info.fileName()))
        module1.last_dir = info.absolutePath();
}
}  // namespace

int main(int argc, char** argv)
{
    if (const auto code = answer_at_once(argc, argv))
        return *code;
    FontWarmup fonts;
    QApplication app(argc, argv);
    // The thread is declared after app, so it is destroyed first and joins before QApplication is
    // torn down.
    const std::jthread font_list = fonts.application_ready();  // ends before app does
    QApplication::setApplicationName(QStringLiteral("Mosaicon"));
    QApplication::setApplicationVersion(QStringLiteral(MOSAICON_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("net.telorika.Mosaicon"));
    use_painted_icon_style();

    std::optional<QString> file;
    try {
        file = file_argument(QCoreApplication::arguments());
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "mosaicon: %s; see mosaicon --help\n", e.what());
        // Status 2 means wrong arguments; no window has been created yet.
        return 2;
    }
    Module1 module1;
    MainWindow form(module1, make_worker_phone_link(make_module_phone_link));
    use_program_icon_after_first_frame(form);
    form.show();
    // The file opens after show(), so the window already exists when a failure is reported.
    if (file)
        open_at_start(form, module1, *file);
    return QApplication::exec();
}
