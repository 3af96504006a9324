// The main window's file procedures: open_logo and save_logo, and the two file dialogs
// that choose what they open and where they save.
#include "main_window/main_window.h"

#include "dialogs/open_dialog.h"
#include "dialogs/save_dialog.h"
#include "files/pictures.h"
#include "platform/guards.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

void MainWindow::report(const files::FileError& e, const char* action)
{
    services_.messages->message(
        this, QMessageBox::Warning, module1_.app_title,
        QStringLiteral("%1 %2\n\n%3").arg(QString::fromLatin1(action), QDir::toNativeSeparators(e.path()), e.reason()));
}

QString MainWindow::in_program_folder(const QString& path)
{
    return path.contains(QDir::separator()) ? path
                                            : QCoreApplication::applicationDirPath() + QDir::separator() + path;
}

bool MainWindow::open_logo(const QString& path, const QString& name)
{
    logo::Bitmap opened;
    QString where = path;
    std::optional<files::LogoFile> read;
    try {
        // Decoded in full before anything changes, so a bad file leaves the logo alone.
        // A picture is known by its path, any other type by the name.
        const files::Format* type = files::format_for_reading(path);
        if (type && type->picture) {
            opened = files::read_logo(path, type).bitmap;
        } else {
            where = in_program_folder(path);
            if (name != LogoDocument::NEW_NAME) {
                // The buffer keeps the last logo read from a logo file or taken from the web;
                // a name of no type shows it again.
                if (const files::Format* logo_type = files::format_for_reading(name)) {
                    read = files::read_logo(where, logo_type);
                    const std::string bits = read->bits_read.value_or(read->bitmap.bits());
                    module1_.logo_bits = QString::fromLatin1(bits.data(), static_cast<qsizetype>(bits.size()));
                }
                opened = logo::Bitmap::from_bits(module1_.logo_bits.toLatin1().toStdString());
            }
        }
    } catch (const files::FileError& e) {
        report(e, "Cannot open");
        return false;
    }
    document_.replace(QStringLiteral("Open ") + QFileInfo(name).fileName(), opened, name, where);
    update_caption();
    if (read && read->larger())
        services_.messages->message(this, QMessageBox::Information, module1_.app_title,
                                    QStringLiteral("%1 holds a picture of %2 x %3 pixels: its top-left %4 x %5 were opened.")
                                        .arg(QDir::toNativeSeparators(where))
                                        .arg(read->width)
                                        .arg(read->height)
                                        .arg(logo::WIDTH)
                                        .arg(logo::HEIGHT));
    return true;
}

bool MainWindow::save_logo(const QString& path, const QString& name)
{
    if (!path.isEmpty()) {
        try {
            Hourglass busy;
            files::write_logo(path, document_.bitmap());
        } catch (const files::FileError& e) {
            report(e, "Cannot save");
            return false;
        }
    }
    document_.rename(name, path);
    update_caption();
    return true;
}

void MainWindow::open_file()
{
    const auto pass = gate_.enter();
    if (!pass)
        return;
    OpenDialog dialog(module1_.last_dir, this);
    services_.modal->run(dialog);
    if (const auto chosen = dialog.chosen()) {
        if (chosen->from_open_button)
            module1_.last_dir = chosen->folder;
        open_logo(chosen->path, chosen->name);
    }
}

void MainWindow::save_file()
{
    const auto pass = gate_.enter();
    if (!pass)
        return;
    SaveDialog dialog(document_.name(), module1_.last_dir, this);
    services_.modal->run(dialog);
    if (const auto chosen = dialog.chosen()) {
        repaint();
        if (save_logo(chosen->path, chosen->name))
            module1_.last_dir = chosen->folder;
    }
}
