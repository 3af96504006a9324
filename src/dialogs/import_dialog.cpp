#include "dialogs/import_dialog.h"

#include "dialogs/dialog_look.h"
#include "platform/grid_control.h"
#include "platform/image_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <cstring>

namespace import_picture {

using picture_import::Grey;

Grey grey_of(const QImage& image)
{
    QImage flat = image;
    if (image.hasAlphaChannel()) {
        flat = QImage(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image);
    }
    const QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
    Grey out(grey.width(), grey.height());
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(&out.at(0, y), grey.constScanLine(y), static_cast<std::size_t>(grey.width()));
    return out;
}

Decoded decode(QIODevice& device)
{
    QImageReader reader(&device);
    reader.setAllocationLimit(MAX_MEGABYTES);
    reader.setAutoTransform(true);  // photos stand as they were taken
    // The header's size is enough to refuse a picture that would not fit in memory,
    // before a byte of it is decoded; the reader's own limit covers types without one.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > qint64(MAX_MEGABYTES) * 1024 * 1024)
        return {{}, QStringLiteral("The picture is too large to import: %1 x %2 pixels.").arg(size.width()).arg(size.height())};
    const QByteArray format = reader.format();  // asked before reading: afterwards the reader forgets it
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {{}, QStringLiteral("The picture cannot be read: %1.").arg(reader.errorString())};
    // Many writers leave a 32-bit BMP's fourth byte zero, meaning no alpha at all.
    if (format == "bmp" && image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    return {grey_of(image), {}};
}

Decoded decode_file(const QString& path)
{
    // Only a regular file: a pipe or a device would never end.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("The file cannot be read.")};
    return decode(file);
}

}  // namespace import_picture

ImportDialog::ImportDialog(picture_import::Grey picture, QWidget* owner, logo::Size size)
    : QDialog(owner), picture_(std::move(picture)), size_(size), result_(size)
{
    using dialog_look::place;
    dialog_look::fixed_frame(*this, "import_form", QStringLiteral("Import picture"), 6960, 3660);

    preview_ = new GridControl(this);
    place(preview_, "import_preview", 240, 240, 6480, 1260);
    preview_->set_rows(size.height);
    preview_->set_cols(size.width);
    preview_->set_back_colour(QColor(0, 192, 0));
    preview_->set_grid_colour(QColor(192, 192, 192));
    preview_->set_cell_size(fitting_cell_twips(preview_->size(), size, 90));

    auto label = [this](const QString& text, int top) {
        auto* l = new QLabel(text, this);
        l->setGeometry(twips_rect(240, top, 1200, 330));
        return l;
    };
    label(QStringLiteral("Threshold"), 1740);
    threshold_ = new QSlider(Qt::Horizontal, this);
    place(threshold_, "threshold", 1500, 1740, 4500, 330);
    threshold_->setRange(1, 255);
    threshold_->setValue(picture_import::Tone{}.threshold);
    threshold_value_ = new QLabel(this);
    place(threshold_value_, "threshold_value", 6120, 1740, 600, 330);

    label(QStringLiteral("Dithering"), 2220);
    dithering_ = new QComboBox(this);
    place(dithering_, "dithering", 1500, 2220, 2400, 330);
    dithering_->addItem(QStringLiteral("None"), int(picture_import::Dither::none));
    dithering_->addItem(QStringLiteral("Floyd\u2013Steinberg"), int(picture_import::Dither::floyd_steinberg));
    dithering_->addItem(QStringLiteral("Ordered"), int(picture_import::Dither::ordered));
    invert_ = new QCheckBox(QStringLiteral("Invert"), this);
    place(invert_, "invert", 4200, 2220, 2400, 330);

    label(QStringLiteral("Fit"), 2700);
    fit_ = new QComboBox(this);
    place(fit_, "fit", 1500, 2700, 2400, 330);
    fit_->addItem(QStringLiteral("Scale to fit"), int(picture_import::Fit::scale_to_fit));
    fit_->addItem(QStringLiteral("Fill and crop"), int(picture_import::Fit::fill_and_crop));
    fit_->addItem(QStringLiteral("Stretch"), int(picture_import::Fit::stretch));
    fit_->addItem(QStringLiteral("1:1 from the top left"), int(picture_import::Fit::top_left));

    cancel_button_ = new ImageButton(ImageButton::Icon::CrossedBox, QStringLiteral("Cancel"), QStringLiteral("Cancel"), this);
    place(cancel_button_, "cancel_b", 4695, 3180, 990, 360);
    ok_button_ = new ImageButton(ImageButton::Icon::Tick, QStringLiteral("OK"), QStringLiteral("Use this logo"), this);
    place(ok_button_, "ok_b", 5805, 3180, 990, 360);

    connect(threshold_, &QSlider::valueChanged, this, &ImportDialog::render);
    connect(dithering_, &QComboBox::currentIndexChanged, this, &ImportDialog::render);
    connect(invert_, &QCheckBox::toggled, this, &ImportDialog::render);
    connect(fit_, &QComboBox::currentIndexChanged, this, &ImportDialog::refit);
    connect(ok_button_, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(cancel_button_, &QAbstractButton::clicked, this, &QDialog::reject);
    refit();
}

void ImportDialog::refit()
{
    fitted_ = picture_import::fit(picture_, picture_import::Fit(fit_->currentData().toInt()), size_);
    render();
}

void ImportDialog::render()
{
    result_ = picture_import::to_logo(fitted_, {threshold_->value(), picture_import::Dither(dithering_->currentData().toInt()),
                                                invert_->isChecked()},
                                      size_);
    threshold_value_->setNum(threshold_->value());
    paint_bitmap(*preview_, result_);
}
