#include "tools/edit_commands.h"

#include "document/logo_document.h"
#include "files/formats.h"
#include "model/drawing.h"
#include "platform/command_gate.h"
#include "platform/seams.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QWidget>

namespace logo_clipboard {

namespace {
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
}  // namespace

QMimeData* mime_of(const logo::Bitmap& logo)
{
    QImage picture(logo.width(), logo.height(), QImage::Format_Mono);
    picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x)
            picture.setPixel(x, y, logo.pixel(x, y) ? 1 : 0);
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdString(logo::text_picture(logo)));
    // Picture programs take the PNG, which shows the logo at a size one can see.
    mime->setData(QStringLiteral("image/png"), encoded(picture.scaled(picture.size() * 8), "png"));
    mime->setData(QStringLiteral("image/bmp"), encoded(picture, "bmp"));
    return mime;
}

std::optional<logo::Bitmap> logo_of_text(const QString& text)
{
    return logo::bitmap_from_text_picture(text.toStdString());
}

}  // namespace logo_clipboard

namespace {
struct Transformation {
    bool starts_group;  // a separator before it in the menu
    const char* name;
    const char* caption;
    QKeyCombination key;
    const char* step;
    logo::Bitmap (*apply)(const logo::Bitmap&);
};
// clang-format off
const Transformation TRANSFORMATIONS[] = {
    {true, "edit_flip_horizontally", "Flip &horizontally", Qt::SHIFT | Qt::Key_H, "Flip horizontally", drawing::flipped_horizontally},
    {false, "edit_flip_vertically", "Flip &vertically", Qt::SHIFT | Qt::Key_V, "Flip vertically", drawing::flipped_vertically},
    {false, "edit_shift_left", "Shift &left", Qt::CTRL | Qt::Key_Left, "Shift left", [](const logo::Bitmap& b) { return drawing::shifted(b, -1, 0); }},
    {false, "edit_shift_right", "Shift &right", Qt::CTRL | Qt::Key_Right, "Shift right", [](const logo::Bitmap& b) { return drawing::shifted(b, 1, 0); }},
    {false, "edit_shift_up", "Shift &up", Qt::CTRL | Qt::Key_Up, "Shift up", [](const logo::Bitmap& b) { return drawing::shifted(b, 0, -1); }},
    {false, "edit_shift_down", "Shift &down", Qt::CTRL | Qt::Key_Down, "Shift down", [](const logo::Bitmap& b) { return drawing::shifted(b, 0, 1); }},
    {true, "edit_clear", "C&lear", Qt::Key_Delete, "Clear", [](const logo::Bitmap& b) { return logo::Bitmap(b.size()); }},
};
// clang-format on
}  // namespace

EditCommands::EditCommands(LogoDocument& document, Services& services, CommandGate& gate, const QString& title,
                           QWidget* window, std::function<void(const QString&)> open_file)
    : QObject(window), document_(document), services_(services), gate_(gate), title_(title), window_(window),
      open_file_(std::move(open_file))
{
    import_action_ = new QAction(QStringLiteral("Import &picture\u2026"), window);
    import_action_->setObjectName(QStringLiteral("logo_import"));
    connect(import_action_, &QAction::triggered, this, &EditCommands::import_file);
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

QAction* EditCommands::add(QMenu& menu, const char* name, const QString& caption, const QList<QKeySequence>& keys,
                           std::function<void()> command)
{
    QAction* a = menu.addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcuts(keys);
    connect(a, &QAction::triggered, this, std::move(command));
    return a;
}

void EditCommands::add_clipboard(QMenu& menu)
{
    add(menu, "edit_cut", QStringLiteral("Cu&t"), QKeySequence::keyBindings(QKeySequence::Cut), [this] { cut(); });
    add(menu, "edit_copy", QStringLiteral("&Copy"), QKeySequence::keyBindings(QKeySequence::Copy), [this] { copy(); });
    add(menu, "edit_paste", QStringLiteral("&Paste"), QKeySequence::keyBindings(QKeySequence::Paste), [this] { paste(); });
}

void EditCommands::add_transformations(QMenu& menu)
{
    for (const Transformation& t : TRANSFORMATIONS) {
        if (t.starts_group)
            menu.addSeparator();
        add(menu, t.name, QString::fromLatin1(t.caption), {QKeySequence(t.key)},
            [this, &t] { change(t.step, t.apply(document_.bitmap())); });
    }
}

void EditCommands::change(const char* step, const logo::Bitmap& after)
{
    // Like undo: a phone or web command may be waiting with the logo it will change in hand.
    if (!gate_.busy())
        document_.apply(QString::fromLatin1(step), after);
}

void EditCommands::copy() { QGuiApplication::clipboard()->setMimeData(logo_clipboard::mime_of(document_.bitmap())); }

void EditCommands::cut()
{
    if (gate_.busy())
        return;
    copy();
    change("Cut", logo::Bitmap(document_.bitmap().size()));
}

void EditCommands::paste()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || gate_.busy())
        return;
    if (mime->hasText())
        if (const auto logo = logo_clipboard::logo_of_text(mime->text())) {
            // A text picture of another size lands top-left, cut at the logo's edges.
            logo::Bitmap pasted(document_.bitmap().size());
            pasted |= *logo;
            change("Paste", pasted);
            return;
        }
    // Pictures are decoded by our own reader, with its limits; the platform's decoding last.
    QStringList types{QStringLiteral("image/png"), QStringLiteral("image/bmp")};
    for (const QString& type : mime->formats())
        if (type.startsWith(QStringLiteral("image/")) && !types.contains(type))
            types << type;
    const auto pass = gate_.enter();
    for (const QString& type : types) {
        QByteArray bytes = mime->data(type);
        if (bytes.isEmpty())
            continue;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        import(import_picture::decode(buffer), QStringLiteral("the pasted picture"));
        return;
    }
    if (mime->hasImage())
        import({import_picture::grey_of(qvariant_cast<QImage>(mime->imageData())), {}}, QStringLiteral("the pasted picture"));
    // Anything else on the clipboard is no logo: nothing happens.
}

void EditCommands::import_file()
{
    const auto pass = gate_.enter();
    if (!pass)
        return;
    QFileDialog dialog(window_, QStringLiteral("Import picture"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);  // a window of ours, as every other one
    dialog.setFileMode(QFileDialog::ExistingFile);
    QStringList patterns;
    for (const QByteArray& suffix : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(suffix);
    dialog.setNameFilters({QStringLiteral("Pictures (%1)").arg(patterns.join(QLatin1Char(' '))), QStringLiteral("All files (*)")});
    services_.modal->run(dialog);
    if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    import(import_picture::decode_file(path), QDir::toNativeSeparators(path));
}

void EditCommands::import(const import_picture::Decoded& picture, const QString& what)
{
    if (!picture.error.isEmpty()) {
        services_.messages->message(window_, QMessageBox::Warning, title_,
                                    QStringLiteral("Cannot import %1\n\n%2").arg(what, picture.error));
        return;
    }
    ImportDialog dialog(picture.grey, window_, document_.bitmap().size());
    services_.modal->run(dialog);
    if (dialog.result() == QDialog::Accepted)
        document_.apply(QStringLiteral("Import picture"), dialog.logo());
}

bool EditCommands::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != window_)
        return false;
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
        auto* d = static_cast<QDropEvent*>(e);
        const QList<QUrl> urls = d->mimeData()->urls();
        if (!urls.isEmpty() && urls.constFirst().isLocalFile())
            d->acceptProposedAction();
        return true;
    }
    if (e->type() == QEvent::Drop) {
        auto* d = static_cast<QDropEvent*>(e);
        const QList<QUrl> urls = d->mimeData()->urls();
        if (!urls.isEmpty() && urls.constFirst().isLocalFile()) {
            d->acceptProposedAction();
            drop(urls.constFirst().toLocalFile());
        }
        return true;
    }
    return false;
}

void EditCommands::drop(const QString& path)
{
    // A logo file opens as Open opens it: a text type, or a picture of the logo's own
    // size. Any other picture is one to import.
    const auto pass = gate_.enter();
    if (!pass)
        return;
    const bool logo_type = !files::formats_in(path).empty();
    const logo::Size size = document_.bitmap().size();
    const bool logo_sized = QImageReader(path).size() == QSize(size.width, size.height);
    if (logo_type && (!files::names_picture(path) || logo_sized))
        open_file_(path);
    else
        import(import_picture::decode_file(path), QDir::toNativeSeparators(path));
}
