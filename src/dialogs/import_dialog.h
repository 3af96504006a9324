// "Import picture": any picture as a logo. The picture is fitted into 72 x 14 once per
// choice of fit; the threshold, the dithering and invert then work on those 1008 grey
// pixels only, so the preview follows the slider at once. The dialog hands back the
// logo; the caller puts it into the document.
#pragma once

#include "model/picture_import.h"

#include <QDialog>
#include <QString>

class GridControl;
class ImageButton;
class QCheckBox;
class QComboBox;
class QIODevice;
class QImage;
class QLabel;
class QSlider;

namespace import_picture {

// A picture decoded for import, or why it could not be.
struct Decoded {
    picture_import::Grey grey;
    QString error;  // empty when decoded
};

// Decodes with the image readers of the platform (PNG, JPEG, GIF, BMP and whatever
// plugins are installed), refusing a picture whose decoded size would take more than
// MAX_MEGABYTES before decoding it.
inline constexpr int MAX_MEGABYTES = 256;
Decoded decode(QIODevice& device);
Decoded decode_file(const QString& path);
// Grey levels of a picture, transparent parts on white.
picture_import::Grey grey_of(const QImage& image);

}  // namespace import_picture

class ImportDialog : public QDialog {
    Q_OBJECT
public:
    // The logo made has the size given: the logo's being edited.
    ImportDialog(picture_import::Grey picture, QWidget* owner = nullptr, logo::Size size = {});

    // The logo as the preview shows it.
    logo::Bitmap logo() const { return result_; }

private:
    void refit();
    void render();

    picture_import::Grey picture_;
    picture_import::Grey fitted_;
    logo::Size size_;
    logo::Bitmap result_;

    GridControl* preview_ = nullptr;     // "import_preview"
    QSlider* threshold_ = nullptr;       // "threshold"
    QLabel* threshold_value_ = nullptr;  // "threshold_value"
    QComboBox* dithering_ = nullptr;     // "dithering"
    QComboBox* fit_ = nullptr;           // "fit"
    QCheckBox* invert_ = nullptr;        // "invert"
    ImageButton* cancel_button_ = nullptr;  // "cancel_b"
    ImageButton* ok_button_ = nullptr;      // "ok_b"
};
