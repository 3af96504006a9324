#include "phone/sms_number_dialog.h"

#include "dialogs/dialog_look.h"
#include "platform/image_button.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

SmsNumberDialog::SmsNumberDialog(QWidget* owner) : QDialog(owner)
{
    using dialog_look::place;
    dialog_look::fixed_frame(*this, "Form3", QStringLiteral("Send Logo as SMS"), 5205, 1080);
    // Both labels keep their given objectName "Label1"; an index property tells them apart.
    prompt_ = new QLabel(QStringLiteral("Send logo to number:"), this);
    place(prompt_, "Label1", 60, 75, 2130, 240);
    prompt_->setProperty("index", 0);
    number_ = new QLineEdit(this);
    place(number_, "Text1", 1830, 30, 3195, 330);
    models_ = new QLabel(QStringLiteral("Only to NOKIA 3210, 3310, 3330, 51xx, 61xx, 6210, 7110, 81xx and 8210 "), this);
    place(models_, "Label1", 60, 525, 2895, 450);
    models_->setProperty("index", 1);
    models_->setWordWrap(true);
    cancel_button_ = new ImageButton(ImageButton::Icon::CrossedBox, QStringLiteral("Cancel"), QStringLiteral("Cancel"), this);
    place(cancel_button_, "cancel_b", 2895, 555, 990, 360);
    ok_button_ = new ImageButton(ImageButton::Icon::Tick, QStringLiteral("OK"), QStringLiteral("Send logo as SMS"), this);
    place(ok_button_, "ok_b", 4005, 540, 990, 360);

    connect(ok_button_, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(cancel_button_, &QAbstractButton::clicked, this, &SmsNumberDialog::reject);
    // The text box lies over the end of the first label.
    dialog_look::fit_text(*this, {dialog_look::room_of(prompt_, number_->x() - prompt_->x()),
                                  dialog_look::room_of(models_, models_->width())});
}

QString SmsNumberDialog::number() const { return number_->text(); }

void SmsNumberDialog::keyPressEvent(QKeyEvent* e)
{
    // Only the buttons answer the dialog; Escape would cancel it.
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

void SmsNumberDialog::reject()
{
    number_->clear();
    QDialog::reject();
}
