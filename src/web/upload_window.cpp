#include "web/upload_window.h"

#include "dialogs/dialog_look.h"
#include "platform/guards.h"
#include "protocol/addresses.h"
#include "protocol/logo_code.h"
#include "protocol/reply.h"
#include "web/transfer.h"
#include "web/web_look.h"

UploadWindow::UploadWindow(LogoDocument& document, Transfer& inet, QWidget* parent)
    : WebWindow(inet, "toInt", QStringLiteral("Upload Logo to Internet"), parent), document_(document)
{
    using dialog_look::place;
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(twips_to_px(4620), twips_to_px(3810));

    category_frame_ = new QGroupBox(QStringLiteral("Category"), this);
    place(category_frame_, "Frame1", 105, 120, 1605, 3135);
    options_ = std::make_unique<CategoryOptions>(*this, CategoryOptions::Captions::upload,
                                                 std::array<CategoryOptions::Place, 7>{{{270, 375, 1350, 315},
                                                                                        {270, 750, 1350, 315},
                                                                                        {270, 1125, 1080, 390},
                                                                                        {270, 1500, 1080, 390},
                                                                                        {270, 1875, 1080, 390},
                                                                                        {270, 2250, 1335, 390},
                                                                                        {270, 2625, 1080, 390}}});

    logo_frame_ = new QGroupBox(QStringLiteral("Logo"), this);
    place(logo_frame_, "Frame2", 1815, 120, 2670, 780);
    logo_grid_ = new GridControl(logo_frame_);
    place(logo_grid_, "MSFlexGrid1", 240, 210, 2250, 495);
    logo_grid_->set_back_colour(Qt::white);

    other_frame_ = new QGroupBox(QStringLiteral("Other"), this);
    place(other_frame_, "Frame3", 1815, 990, 2685, 1845);
    name_label_ = new QLabel(QStringLiteral("Your name"), other_frame_);
    place(name_label_, "Label1", 150, 270, 825, 285);
    name_ = new QLineEdit(other_frame_);
    place(name_, "Text1", 1095, 240, 1320, 300);
    keywords_label_ = new QLabel(QStringLiteral("Keywords"), other_frame_);
    place(keywords_label_, "Label2", 165, 690, 945, 225);
    keywords_ = new QPlainTextEdit(other_frame_);
    place(keywords_, "Text2", 150, 885, 2325, 810);
    keywords_->setTabChangesFocus(true);

    upload_button_ = new ImageButton(ImageButton::Icon::Globe, QStringLiteral("Up"),
                                     QStringLiteral("Upload logo to Tilecraft net"), this);
    place(upload_button_, "to_int", 3390, 2940, 990, 360);
    cancel_button_ = new ImageButton(ImageButton::Icon::CrossedBox, QStringLiteral("Close"), QStringLiteral("Cancel"), this);
    place(cancel_button_, "cancel_b", 2205, 2940, 990, 360);
    connect(upload_button_, &ImageButton::clicked, this, &UploadWindow::upload_clicked);
    connect(cancel_button_, &ImageButton::clicked, this, &UploadWindow::reject);
    status_ = status_label(this);
    place(status_, "Label3", 105, 3465, 4410, 270);
    set_status_label(status_);
    fit_text(*options_, {name_label_, keywords_label_});

    // Opening: the window's own grid shows the logo being edited.
    make_logo_grid(*logo_grid_);
    const logo::Bitmap edited = document_.bitmap();
    upload_bits_ = edited.bits();
    paint_bitmap(*logo_grid_, edited);
}

UploadWindow::~UploadWindow() = default;

void UploadWindow::upload_clicked()
{
    if (!may_request())
        return;
    Transfer::Result r;
    const std::string code = protocol::new_logo_code();
    {
        Hourglass hourglass;
        show_status(QStringLiteral("Uploading logo to web server..."));
        // Keywords are one line on the wire; line breaks typed in the box become blanks.
        const QString keywords = keywords_->toPlainText().replace(u'\n', u' ');
        r = inet_.get(protocol::upload_path(category().toStdString(), name_->text().toStdString(), code,
                                            keywords.toStdString(), logo::from_bin_to_hex(upload_bits_)));
    }
    switch (r.outcome) {
    case Transfer::Outcome::abandoned:
        return;
    case Transfer::Outcome::cannot_connect:
        show_status(QStringLiteral("Cannot connect to WEB server"));
        return;
    case Transfer::Outcome::failed:
        show_status(QStringLiteral("Upload failed: ") + r.error);
        return;
    case Transfer::Outcome::answered:
        break;
    }
    if (!protocol::upload_accepted(r.status, r.body.toStdString())) {
        show_status(QStringLiteral("Upload refused: ")
                    + in_window_words(r.reason(), {{"cat", "Category"}, {"from", "Your name"}, {"key", "Keywords"},
                                                   {"data", "Logo"}}));
        return;
    }
    const QString name = QString::fromStdString(code);
    show_status(QStringLiteral("Logo was sent to WEB under code ") + name);
    upload_button_->hide();
    // The logo is now known by its code, as a saved logo is by its file.
    document_.rename(name, document_.path());
}
