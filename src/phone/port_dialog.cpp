/*
 * Builds the port dialog and the list it offers. Each time the dialog is shown, the combo box is
 * refilled from port_entries and set to its first entry. OK accepts with that entry, while Cancel
 * or the window frame go through reject, which clears the selection so chosen_port returns empty.
 * Escape is swallowed.
 */
#include "phone/port_dialog.h"

#include "dialogs/dialog_look.h"
#include "phone/link/phone_announcements.h"
#include "phone/link/serial_ports.h"
#include "platform/image_button.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>

QStringList port_entries()
{
    QStringList entries{QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4")};
    // Empty names and names already listed are skipped, so a phone announced at a port that is
    // also a listed serial port appears once.
    auto add = [&entries](const QString& port) {
        if (!port.isEmpty() && !entries.contains(port))
            entries << port;
    };
    // For example, serial ports /dev/ttyS0 and /dev/ttyUSB0 give COM1 to COM4 and then
    // /dev/ttyUSB0.
    for (const QString& port : serial_port_names()) {
        // COM1 to COM4 already stand for the first four.
        static const QStringList first_four{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1"),
                                            QStringLiteral("/dev/ttyS2"), QStringLiteral("/dev/ttyS3")};
        if (!first_four.contains(port))
            add(port);
    }
    for (const auto& phone : phone_announcements::list())
        add(QString::fromStdString(phone.device));
    return entries;
}

PortDialog::PortDialog(QWidget* owner) : QDialog(owner)
{
    using dialog_look::place;
    dialog_look::fixed_frame(*this, "Form2", QStringLiteral("Port selection"), 4545, 930);
    label_ = new QLabel(QStringLiteral("Your mobile phone is connected to:"), this);
    place(label_, "Label1", 120, 90, 2565, 240);
    ports_ = new QComboBox(this);
    place(ports_, "Combo1", 2910, 45, 1515, 315);
    cancel_button_ = new ImageButton(ImageButton::Icon::CrossedBox, QStringLiteral("Cancel"), QStringLiteral("Cancel"), this);
    place(cancel_button_, "cancel_b", 2220, 450, 990, 360);
    ok_button_ = new ImageButton(ImageButton::Icon::Tick, QStringLiteral("OK"), QStringLiteral("Select port"), this);
    place(ok_button_, "ok_b", 3375, 450, 990, 360);

    connect(ok_button_, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(cancel_button_, &QAbstractButton::clicked, this, &PortDialog::reject);
    dialog_look::fit_text(*this, {dialog_look::room_of(label_, label_->width())});
}

QString PortDialog::chosen_port() const { return ports_->currentIndex() < 0 ? QString() : ports_->currentText(); }

void PortDialog::showEvent(QShowEvent* e)
{
    // The dialog outlives a command the user gave up, and phones and cables come and go.
    ports_->clear();
    ports_->addItems(port_entries());
    // The list is as narrow as the window wants it; its drop-down shows whole paths.
    ports_->view()->setMinimumWidth(ports_->view()->sizeHintForColumn(0) + 8);
    // Each showing starts at COM1, whatever was chosen or cancelled the time before.
    ports_->setCurrentIndex(0);
    QDialog::showEvent(e);
}

void PortDialog::keyPressEvent(QKeyEvent* e)
{
    // Only the buttons answer the dialog; Escape would cancel it.
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

void PortDialog::reject()
{
    // An index of -1 is what chosen_port reads as no port; showEvent sets it back to 0 at the next
    // showing.
    ports_->setCurrentIndex(-1);
    QDialog::reject();
}
