#include "dialogs/text_dialog.h"

#include "dialogs/dialog_look.h"
#include "platform/image_button.h"

#include <QLabel>
#include <QLineEdit>

TextDialog::TextDialog(const QString& text, QWidget* owner) : QDialog(owner)
{
    using dialog_look::place;
    dialog_look::fixed_frame(*this, "text_form", QStringLiteral("Text"), 5205, 1080);
    auto* prompt = new QLabel(QStringLiteral("Text to place:"), this);
    place(prompt, "Label1", 60, 75, 1700, 240);
    text_ = new QLineEdit(text, this);
    place(text_, "text_box", 1830, 30, 3195, 330);
    text_->setMaxLength(64);  // far more than the logo's 12 letters; the rest is cut at its edge
    text_->selectAll();
    cancel_button_ = new ImageButton(ImageButton::Icon::CrossedBox, QStringLiteral("Cancel"), QStringLiteral("Cancel"), this);
    place(cancel_button_, "cancel_b", 2895, 555, 990, 360);
    ok_button_ = new ImageButton(ImageButton::Icon::Tick, QStringLiteral("OK"), QStringLiteral("Place the text"), this);
    place(ok_button_, "ok_b", 4005, 540, 990, 360);
    connect(ok_button_, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(cancel_button_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(text_, &QLineEdit::returnPressed, this, &QDialog::accept);
    dialog_look::fit_text(*this, {dialog_look::room_of(prompt, text_->x() - prompt->x())});
}

QString TextDialog::text() const { return result() == QDialog::Accepted ? text_->text() : QString(); }
