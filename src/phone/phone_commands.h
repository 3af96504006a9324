// The main window's three phone commands: download the phone's operator logo into
// the editor, upload the logo being edited, and send it as an SMS. Each opens the
// link on demand, at the remembered port or at one chosen in the port dialog, and
// whatever fails on the way ends in one error trap: "Connection Error".
#pragma once

#include "document/logo_document.h"
#include "phone/link/phone_link.h"
#include "platform/seams.h"
#include "shared/module1.h"

#include <QString>
#include <memory>

class Hourglass;
class PortDialog;
class SmsNumberDialog;
class QWidget;

class PhoneCommands {
public:
    // `owner` is the parent of the dialogs and message boxes.
    PhoneCommands(Module1& module1, Services& services, PhoneLink& link, LogoDocument& document, QWidget* owner);
    ~PhoneCommands();
    PhoneCommands(const PhoneCommands&) = delete;
    PhoneCommands& operator=(const PhoneCommands&) = delete;

    void download_from_phone();  // down_1
    void upload_to_phone();      // up_1
    void send_as_sms();          // send_1
    // The port dialog on demand: the port chosen is remembered, and a link open at
    // another port is closed so that the next command opens the new one.
    void choose_port();

private:
    enum class Command { download, upload, sms };
    using Pointer = Hourglass;

    // The connection step: the link open and net_code read; false when the user gave
    // up in the port dialog. `port_tried` names the port for the error trap.
    bool connect_link(Command command, Pointer& pointer, QString& port_tried);
    void error_trap(Pointer& pointer, const QString& port_tried, Command command);
    // The link's logo object into the document, as one step. A link that fails part-way
    // leaves the pixels read so far, as one step too.
    void download_logo(Pointer& pointer);
    // Upload and send: the logo object fetched and given the document's pixels, column
    // by column; held for Store or SendSms.
    PhoneLogo& logo_from_document();
    void close_port_dialog();
    void close_number_dialog();

    Module1& module1_;
    Services& services_;
    PhoneLink& link_;
    LogoDocument& document_;
    QWidget* owner_;
    QString open_port_;  // where the link was opened, for the error trap
    std::unique_ptr<PortDialog> port_dialog_;          // "Form2"
    std::unique_ptr<SmsNumberDialog> number_dialog_;   // "Form3"
};
