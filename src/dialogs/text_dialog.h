// Asks for the line of text that the text tool places in the logo.
#pragma once

#include <QDialog>

class ImageButton;
class QLineEdit;

class TextDialog : public QDialog {
    Q_OBJECT
public:
    // The box starts with the text placed last time.
    TextDialog(const QString& text, QWidget* owner);

    // The text as typed; empty when cancelled.
    QString text() const;

private:
    QLineEdit* text_ = nullptr;             // "text_box"
    ImageButton* cancel_button_ = nullptr;  // "cancel_b"
    ImageButton* ok_button_ = nullptr;      // "ok_b"
};
