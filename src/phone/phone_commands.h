// The main window's three phone commands: download the phone's logo into the editor,
// upload the logo being edited, and send it as an SMS, each for the document's kind:
// the operator logo, a caller group's logo (the group chosen in the caller group
// dialog), the startup logo, a picture message (sent only, with its text). Each opens
// the link on demand, at the remembered port or at one chosen in the port dialog, and
// whatever fails on the way ends in one error trap: "Connection Error".
#pragma once

#include "document/logo_document.h"
#include "phone/link/phone_link.h"
#include "platform/seams.h"
#include "shared/module1.h"

#include <QString>
#include <exception>
#include <memory>
#include <optional>

class CallerGroupDialog;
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

    struct CallerGroup {
        int group;
        QString name;
    };

    // The connection step: the link open and net_code read; false when the user gave
    // up in the port dialog. `port_tried` names the port for the error trap.
    bool connect_link(Command command, Pointer& pointer, QString& port_tried);
    // `detail`, when there is one, is a second line under the message.
    void error_trap(Pointer& pointer, const QString& port_tried, Command command, const QString& detail = {});
    // The reason a command on a logo of another kind than the operator logo failed, told
    // beneath the error trap's message.
    QString failure_detail(logo::Kind kind, const std::exception& e) const;
    // What a command cannot do with a logo of this kind, said plainly; nothing is sent.
    void refuse(const QString& why);
    // Before a download or upload ("download", "upload"): a picture message is refused
    // and a caller logo's group asked. False: the command ends there.
    bool prepare_transfer(const QString& verb, std::optional<CallerGroup>& caller);
    // The caller group dialog, set to the document's group; nothing when the user gave up.
    std::optional<CallerGroup> choose_caller_group();
    // Download and upload of the kinds beyond the operator logo: the whole logo or nothing.
    void download_kind(logo::Kind kind, const std::optional<CallerGroup>& caller, Pointer& pointer);
    void upload_kind(logo::Kind kind, const std::optional<CallerGroup>& caller);
    // A caller logo or a picture message (with its text) loaded for SendSms.
    PhoneLogo& logo_to_send(logo::Kind kind, const std::string& text);
    // The document's pixels into the link's logo object, column by column, each from the top.
    void set_pixels(PhoneLogo& logo);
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
    std::unique_ptr<CallerGroupDialog> group_dialog_;  // "group_form"
};
