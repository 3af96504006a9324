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
    logo::Bitmap opened(document_.bitmap().size());
    QString where = path;
    std::optional<files::LogoFile> read;
    const files::Format* read_as = nullptr;
    try {
        // Decoded in full before anything changes, so a bad file leaves the logo alone.
        // A picture is known by its path, any other type by the name.
        const files::Format* type = files::format_for_reading(path);
        if (type && type->picture) {
            read = files::read_logo(path, type);
            read_as = type;
            opened = read->bitmap;
        } else {
            where = in_program_folder(path);
            if (name != LogoDocument::NEW_NAME) {
                // The buffer keeps the last logo read from a logo file or taken from the web;
                // a name of no type shows it again.
                if (const files::Format* logo_type = files::format_for_reading(name)) {
                    read = files::read_logo(where, logo_type);
                    read_as = logo_type;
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
    // A file of another kind switches to it: the kind it states, the operator logo for the
    // types that hold nothing else, otherwise the kind being edited, in the picture's size
    // where the kind takes it.
    logo::Kind kind = document_.kind();
    logo::LogoDetails details = document_.details();
    logo::Size size = opened.size();
    if (read) {
        const files::Opening o = files::opening(*read, *read_as, kind, document_.bitmap().size());
        kind = o.kind;
        size = o.size;
        if (kind != document_.kind())
            details = {};
        if (kind == logo::Kind::picture_message && !read->text.isEmpty())
            details.message_text = read->text.toStdString();
    } else if (!logo::kind_holds(kind, opened.width(), opened.height())) {
        kind = logo::Kind::operator_logo;  // the buffer holds an operator logo
    }
    // The operator logo's size keeps the lenient reading above; others take the picture.
    if (size != opened.size())
        opened = files::logo_of_size(*read, size);
    document_.replace(QStringLiteral("Open ") + QFileInfo(name).fileName(), opened, name, where, kind, details);
    update_caption();
    if (read && (read->width > size.width || read->height > size.height))
        services_.messages->message(this, QMessageBox::Information, module1_.app_title,
                                    QStringLiteral("%1 holds a picture of %2 x %3 pixels: its top-left %4 x %5 were opened.")
                                        .arg(QDir::toNativeSeparators(where))
                                        .arg(read->width)
                                        .arg(read->height)
                                        .arg(size.width)
                                        .arg(size.height));
    return true;
}

bool MainWindow::save_logo(const QString& path, const QString& name)
{
    if (!path.isEmpty()) {
        const logo::Bitmap& bitmap = document_.bitmap();
        const files::Format* type = files::format_for_writing(path);
        if (type && !files::type_holds(*type, document_.kind(), bitmap.size())) {
            const auto& k = logo::kind_info(document_.kind());
            services_.messages->message(
                this, QMessageBox::Warning, module1_.app_title,
                QStringLiteral("Cannot save %1\n\n%2 files cannot hold a %3 of %4 x %5 pixels. Save it as %6.")
                    .arg(QDir::toNativeSeparators(path), type->type_name().toUpper(),
                         QString::fromLatin1(k.title.data(), static_cast<qsizetype>(k.title.size())).toLower())
                    .arg(bitmap.width())
                    .arg(bitmap.height())
                    .arg(files::extensions_holding(document_.kind(), bitmap.size())));
            return false;
        }
        try {
            Hourglass busy;
            files::write_logo(path, bitmap, files::file_kind(document_.kind()));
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
    SaveDialog dialog(document_.name(), module1_.last_dir, this, document_.kind(), document_.bitmap().size());
    services_.modal->run(dialog);
    if (const auto chosen = dialog.chosen()) {
        repaint();
        if (save_logo(chosen->path, chosen->name))
            module1_.last_dir = chosen->folder;
    }
}
