// The number dialog ("Form3"): asks for the number to send the logo to, and for a
// picture message also its text, in a row of its own under the number.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class ImageButton;

class SmsNumberDialog : public QDialog {
    Q_OBJECT
public:
    explicit SmsNumberDialog(QWidget* owner);

    // The number exactly as typed; empty when the user gave none.
    QString number() const;

    // A picture message's text is asked too, starting from `text`; otherwise the
    // dialog is as it always was.
    void ask_message_text(bool asked, const QString& text = {});
    QString message_text() const;
    // What one SMS of a picture message carries beside the picture.
    static constexpr int MAX_MESSAGE_TEXT = 120;

protected:
    void keyPressEvent(QKeyEvent* e) override;

public slots:
    // The cancel button and the window's frame: no number.
    void reject() override;

private:
    static constexpr int TEXT_ROW = 390;  // twips: the message text's row, the rest below it
    QLabel* prompt_ = nullptr;      // "Label1", index 0
    QLineEdit* number_ = nullptr;   // "Text1"
    QLabel* models_ = nullptr;      // "Label1", index 1
    ImageButton* cancel_button_ = nullptr;  // "cancel_b"
    ImageButton* ok_button_ = nullptr;      // "ok_b"
    QLabel* text_label_ = nullptr;          // "Label2"
    QLineEdit* message_text_ = nullptr;     // "Text2"
};
