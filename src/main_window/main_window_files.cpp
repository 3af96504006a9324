// The main window's file procedures: open_logo, paintlogo, save_logo and the two file dialogs.
#include "main_window/main_window.h"

#include "dialogs/open_dialog.h"
#include "dialogs/save_dialog.h"
#include "files/pictures.h"
#include "platform/guards.h"

#include <QCoreApplication>
#include <QDir>

void MainWindow::report(const files::FileError& e, const char* action)
{
    services_.messages->message(
        this, QMessageBox::Warning, module1_.app_title,
        QStringLiteral("%1 %2\n\n%3").arg(QString::fromLatin1(action), QDir::toNativeSeparators(e.path()), e.reason()));
}

bool MainWindow::open_logo()
{
    if (files::names_picture(module1_.logo_path)) {
        // Decoded in full before any cell changes, so a bad picture leaves the logo alone.
        QImage picture;
        try {
            picture = files::read_picture(module1_.logo_path);
        } catch (const files::FileError& e) {
            report(e, "Cannot open");
            return false;
        }
        picture_.fill(Qt::white);
        files::place_picture(picture_, picture);
        set_logo(files::logo_of_picture(picture_));
    } else {
        if (!module1_.logo_path.contains(QDir::separator()))
            module1_.logo_path = QCoreApplication::applicationDirPath() + QDir::separator() + module1_.logo_path;
        if (module1_.logo_name == QStringLiteral("new_logo"))
            set_logo({});
        else if (!paintlogo())
            return false;
    }
    update_caption();
    return true;
}

bool MainWindow::paintlogo(PaintFrom from)
{
    if (from == PaintFrom::file) {
        try {
            if (auto bits = files::read_text_logo(module1_.logo_path, module1_.logo_name))
                module1_.logo_bits = QString::fromLatin1(bits->data(), static_cast<qsizetype>(bits->size()));
        } catch (const files::FileError& e) {
            report(e, "Cannot open");
            return false;
        }
    }
    // One character per pixel, whatever the buffer holds.
    set_logo(logo::Bitmap::from_bits(module1_.logo_bits.toLatin1().toStdString()));
    update_caption();
    return true;
}

bool MainWindow::save_logo()
{
    if (!module1_.logo_path.isEmpty()) {
        try {
            Hourglass busy;
            files::write_logo(module1_.logo_path, logo());
        } catch (const files::FileError& e) {
            report(e, "Cannot save");
            return false;
        }
    }
    update_caption();
    return true;
}

void MainWindow::open_file()
{
    const auto pass = gate_.enter();
    if (!pass)
        return;
    OpenDialog dialog(module1_, *this, this);
    services_.modal->run(dialog);
}

void MainWindow::save_file()
{
    const auto pass = gate_.enter();
    if (!pass)
        return;
    SaveDialog dialog(module1_, *this, this);
    services_.modal->run(dialog);
}
