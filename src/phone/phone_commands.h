// The main window's three phone commands: download the phone's operator logo into
// the editor, upload the logo being edited, and send it as an SMS. Each opens the
// link on demand, at the remembered port or at one chosen in the port dialog, and
// whatever fails on the way ends in one error trap: "Connection Error".
#pragma once

#include "phone/link/phone_link.h"
#include "platform/seams.h"
#include "shared/logo_host.h"
#include "shared/module1.h"

#include <QImage>
#include <QString>
#include <memory>

class GridControl;
class PortDialog;
class SmsNumberDialog;
class QWidget;

class PhoneCommands {
public:
    // The parts of the main window that the commands read and paint.
    struct Editor {
        GridControl& edit_grid;  // the logo lives here
        GridControl& preview_grid;
        QImage& picture;  // the hidden 72 x 14 picture
        LogoHost& host;
        QWidget* owner;  // parent of the dialogs and message boxes
    };

    PhoneCommands(Module1& module1, Services& services, PhoneLink& link, Editor editor);
    ~PhoneCommands();
    PhoneCommands(const PhoneCommands&) = delete;
    PhoneCommands& operator=(const PhoneCommands&) = delete;

    void download_from_phone();  // down_1
    void upload_to_phone();      // up_1
    void send_as_sms();          // send_1

private:
    enum class Command { download, upload, sms };
    class Pointer;

    // The connection step: the link open and net_code read; false when the user gave
    // up in the port dialog. `port_tried` names the port for the error trap.
    bool connect_link(Command command, Pointer& pointer, QString& port_tried);
    void error_trap(Pointer& pointer, const QString& port_tried, Command command);
    // Paints the editor from the link's logo object.
    void download_logo(Pointer& pointer);
    // Upload and send: the logo object fetched and given the editing grid's pixels,
    // column by column, with the grids' redrawing off; held for Store or SendSms.
    PhoneLogo& logo_from_grid();
    void redraw_on();
    void close_port_dialog();
    void close_number_dialog();

    Module1& module1_;
    Services& services_;
    PhoneLink& link_;
    Editor editor_;
    std::unique_ptr<PortDialog> port_dialog_;          // "Form2"
    std::unique_ptr<SmsNumberDialog> number_dialog_;   // "Form3"
};
