/*
 * Builds the number dialog at fixed twip positions, and lets ask_message_text add or remove the
 * picture message's text row before each showing. OK accepts what was typed. Cancel or the frame
 * go through reject, which empties the number so number() reads empty. message_text reads empty
 * whenever the row is hidden. Escape is swallowed.
 */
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

    text_label_ = new QLabel(QStringLiteral("Message text:"), this);
    place(text_label_, "Label2", 60, 1065, 1710, 240);
    message_text_ = new QLineEdit(this);
    place(message_text_, "Text2", 1830, 1020, 3195, 330);
    // The box and ask_message_text's left() both hold the text to MAX_MESSAGE_TEXT, 120
    // characters, so a longer starting text is cut rather than refused.
    message_text_->setMaxLength(MAX_MESSAGE_TEXT);
    text_label_->hide();
    message_text_->hide();
    // The text box, created last, is put straight after the number in the tab order instead of
    // after the buttons.
    setTabOrder(number_, message_text_);

    connect(ok_button_, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(cancel_button_, &QAbstractButton::clicked, this, &SmsNumberDialog::reject);
    // The text box lies over the end of the first label.
    dialog_look::fit_text(*this, {dialog_look::room_of(prompt_, number_->x() - prompt_->x()),
                                  dialog_look::room_of(models_, models_->width()),
                                  dialog_look::room_of(text_label_, message_text_->x() - text_label_->x())});
}

QString SmsNumberDialog::number() const { return number_->text(); }

void SmsNumberDialog::ask_message_text(bool asked, const QString& text)
{
    text_label_->setVisible(asked);
    message_text_->setVisible(asked);
    message_text_->setText(text.left(MAX_MESSAGE_TEXT));
    // The text is asked under the number, the note and the buttons moving down below it;
    // unasked, its row waits hidden below them all.
    const int below = asked ? TEXT_ROW : 0;
    text_label_->move(twips_to_px(60), twips_to_px(asked ? 75 + TEXT_ROW : 1065));
    message_text_->move(twips_to_px(1830), twips_to_px(asked ? 30 + TEXT_ROW : 1020));
    models_->move(twips_to_px(60), twips_to_px(525 + below));
    cancel_button_->move(twips_to_px(2895), twips_to_px(555 + below));
    ok_button_->move(twips_to_px(4005), twips_to_px(540 + below));
    setFixedSize(twips_to_px(5205), twips_to_px(1080 + below));
}

// A text left in the hidden box from an earlier picture message is not returned, so other logos go
// without text.
QString SmsNumberDialog::message_text() const { return message_text_->isHidden() ? QString() : message_text_->text(); }

void SmsNumberDialog::keyPressEvent(QKeyEvent* e)
{
    // Only the buttons answer the dialog; Escape would cancel it.
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

void SmsNumberDialog::reject()
{
    // Clearing here makes a cancelled send read the same as one given no number.
    number_->clear();
    QDialog::reject();
}
