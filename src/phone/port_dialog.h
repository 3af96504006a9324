// The port dialog ("Form2"): asks at which port the phone is connected.
#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class ImageButton;

class PortDialog : public QDialog {
    Q_OBJECT
public:
    explicit PortDialog(QWidget* owner);

    // The entry selected when the dialog closed; empty when the user gave up.
    QString chosen_port() const;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

public slots:
    // The cancel button and the window's frame: no port.
    void reject() override;

private:
    QLabel* label_ = nullptr;        // "Label1"
    QComboBox* ports_ = nullptr;     // "Combo1"
    ImageButton* cancel_button_ = nullptr;  // "cancel_b"
    ImageButton* ok_button_ = nullptr;      // "ok_b"
};

// The ports to choose from: "COM1" to "COM4", then this computer's serial ports,
// then the virtual phones that are running.
QStringList port_entries();
