// The number dialog ("Form3"): asks for the number to send the logo to.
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

protected:
    void keyPressEvent(QKeyEvent* e) override;

public slots:
    // The cancel button and the window's frame: no number.
    void reject() override;

private:
    QLabel* prompt_ = nullptr;      // "Label1", index 0
    QLineEdit* number_ = nullptr;   // "Text1"
    QLabel* models_ = nullptr;      // "Label1", index 1
    ImageButton* cancel_button_ = nullptr;  // "cancel_b"
    ImageButton* ok_button_ = nullptr;      // "ok_b"
};
