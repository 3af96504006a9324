// Form1's file procedures: open_logo, paintlogo, save_logo and the two file dialogs.
#include "main_window/form1.h"

#include "dialogs/open_form.h"
#include "dialogs/save_form.h"
#include "files/pictures.h"
#include "platform/guards.h"

#include <QCoreApplication>
#include <QDir>

namespace {
// Shows a warning titled with the app title, naming the action and the file path in the platform's
// separator style, with the error's reason in its own paragraph below.
void report(Form1& form, const files::FileError& e, const char* action)
{
    form.services.messages->message(
        &form, QMessageBox::Warning, form.module1.app_title,
        QStringLiteral("%1 %2\n\n%3").arg(QString::fromLatin1(action), QDir::toNativeSeparators(e.path()), e.reason()));
}
}  // namespace

bool Form1::open_logo()
{
    // Picture files go through the image decoder; any other path is taken as a text logo and read
    // by paintlogo.
    if (files::types_in(module1.logo_path).picture()) {
        // Decoded in full before any cell changes, so a bad picture leaves the logo alone.
        QImage picture;
        try {
            picture = files::read_picture(module1.logo_path);
        } catch (const files::FileError& e) {
            report(*this, e, "Cannot open");
            return false;
        }
        // Picture1 is whitened before the decoded image is placed, so pixels from an earlier
        // picture do not carry into this logo.
        Picture1.fill(Qt::white);
        files::place_picture(Picture1, picture);
        paint_bits(files::bits_of_picture(Picture1));
    } else {
        // A bare file name, one without a separator, is resolved against the program's folder.
        if (!module1.logo_path.contains(QDir::separator()))
            module1.logo_path = QCoreApplication::applicationDirPath() + QDir::separator() + module1.logo_path;
        // The name "new_logo" means there is no file to read: both grids are simply cleared.
        if (module1.logo_name == QStringLiteral("new_logo"))
            clear_grids();
        else if (!paintlogo())
            return false;
    }
    update_caption();
    return true;
}

void Form1::paint_bits(std::string_view bits)
{
    Hourglass busy;
    clear_grids();
    RedrawOff off1(*MSFlexGrid1);
    RedrawOff off2(*MSFlexGrid2);
    for (int y = 0; y < logo::HEIGHT; ++y)
        for (int x = 0; x < logo::WIDTH; ++x)
            if (logo::bit_is_set(bits, x, y))
                set_pixel(y, x, logo::SET_COLOUR);
}

bool Form1::paintlogo(PaintFrom from)
{
    if (from == PaintFrom::file) {
        try {
            // When read_text_logo yields nothing, logo_bits keeps its earlier content and that is
            // what gets painted.
            if (auto bits = files::read_text_logo(module1.logo_path, module1.logo_name))
                module1.logo_bits = QString::fromLatin1(bits->data(), static_cast<qsizetype>(bits->size()));
        } catch (const files::FileError& e) {
            report(*this, e, "Cannot open");
            return false;
        }
    }
    // One character per pixel, whatever the buffer holds.
    const QByteArray bits = module1.logo_bits.toLatin1();
    paint_bits(std::string_view(bits.constData(), static_cast<std::size_t>(bits.size())));
    update_caption();
    return true;
}

void Form1::save_logo()
{
    // With no path there is nothing to write; only the caption is refreshed.
    if (module1.logo_path.isEmpty()) {
        update_caption();
        return;
    }
    try {
        Hourglass busy;
        RedrawOff off1(*MSFlexGrid1);
        Picture1.fill(Qt::white);
        // The bits come from the editing grid's cells and are drawn black on the white picture,
        // and the file gets that picture's bit string, so the file holds what the grid shows.
        const std::string bits = logo::bits_from_cells(MSFlexGrid1->cells());
        for (int y = 0; y < logo::HEIGHT; ++y)
            for (int x = 0; x < logo::WIDTH; ++x)
                if (logo::bit_is_set(bits, x, y))
                    Picture1.setPixel(x, y, qRgb(0, 0, 0));
        files::write_logo(module1.logo_path, files::bits_of_picture(Picture1));
    } catch (const files::FileError& e) {
        report(*this, e, "Cannot save");
    }
    // Runs whether or not the write failed, since the catch does not return.
    MSFlexGrid2->setRedraw(true);
    update_caption();
}

void Form1::openlogo_1()
{
    open_form dialog(*this);
    services.modal->run(dialog);
}

void Form1::savelogo_1()
{
    save_form dialog(*this);
    services.modal->run(dialog);
}
