#include "phone/phone_commands.h"

#include "model/logo.h"
#include "phone/port_dialog.h"
#include "phone/sms_number_dialog.h"
#include "platform/guards.h"

#include <QCoreApplication>

namespace {
const QString SETTINGS_SECTION = QStringLiteral("Connect");
const QString SETTINGS_KEY = QStringLiteral("Com");

// The phone settles after the link opens while the window goes on handling events.
constexpr int PASSES_AFTER_CONNECT_DOWNLOAD = 1000;
constexpr int PASSES_AFTER_CONNECT_UPLOAD = 1500;

void pump(int passes)
{
    for (int i = 0; i < passes; ++i)
        QCoreApplication::processEvents();
}
}  // namespace

PhoneCommands::PhoneCommands(Module1& module1, Services& services, PhoneLink& link, LogoDocument& document,
                             QWidget* owner)
    : module1_(module1), services_(services), link_(link), document_(document), owner_(owner)
{
}

PhoneCommands::~PhoneCommands() = default;

void PhoneCommands::close_port_dialog() { port_dialog_.reset(); }
void PhoneCommands::close_number_dialog() { number_dialog_.reset(); }

bool PhoneCommands::connect_link(Command command, Pointer& pointer, QString& port_tried)
{
    if (!link_.Connected()) {
        QString port = services_.settings->value(SETTINGS_SECTION, SETTINGS_KEY);
        const bool remembered = !port.isEmpty();
        if (!remembered) {
            pointer.arrow();
            if (!port_dialog_)
                port_dialog_ = std::make_unique<PortDialog>(owner_);
            services_.modal->run(*port_dialog_);
            port = port_dialog_->chosen_port();
            if (port.isEmpty())
                return false;
        }
        pointer.busy();
        port_tried = port;
        open_port_ = port;
        link_.Connect((port + QStringLiteral("F")).toStdString());
        if (command == Command::download)
            link_.Logo().Fetch(PhoneLogo::OPERATOR_LOGO, true);
        if (!remembered)
            services_.settings->set_value(SETTINGS_SECTION, SETTINGS_KEY, port);
        pump(command == Command::download ? PASSES_AFTER_CONNECT_DOWNLOAD : PASSES_AFTER_CONNECT_UPLOAD);
    }
    module1_.net_code = QString::fromStdString(link_.NetCode());
    return true;
}

void PhoneCommands::error_trap(Pointer& pointer, const QString& port_tried, Command command)
{
    pointer.arrow();
    services_.settings->set_value(SETTINGS_SECTION, SETTINGS_KEY, QString());
    // A link that was open already fails at the port it was opened on.
    services_.messages->message(owner_, QMessageBox::Warning, QStringLiteral("Connection Error"),
                                QStringLiteral("No Mobile Phone is connected to port ") +
                                    (port_tried.isEmpty() ? open_port_ : port_tried));
    close_port_dialog();
    if (command == Command::sms)
        close_number_dialog();
}

void PhoneCommands::choose_port()
{
    if (!port_dialog_)
        port_dialog_ = std::make_unique<PortDialog>(owner_);
    services_.modal->run(*port_dialog_);
    const QString port = port_dialog_->chosen_port();
    close_port_dialog();
    if (port.isEmpty())
        return;
    services_.settings->set_value(SETTINGS_SECTION, SETTINGS_KEY, port);
    if (port == open_port_)
        return;
    try {
        if (link_.Connected())
            link_.Disconnect();
    } catch (const std::exception&) {
        // The next command opens the link afresh either way.
    }
}

void PhoneCommands::download_from_phone()
{
    pump(1);
    Pointer pointer;
    QString port_tried;
    try {
        if (!connect_link(Command::download, pointer, port_tried))
            return;
        PhoneLogo& logo = link_.Logo();
        logo.SetNetCode(module1_.net_code.toStdString());
        logo.SetKind(PhoneLogo::OPERATOR_LOGO);
        logo.Fetch(PhoneLogo::OPERATOR_LOGO, true);
        pump(1);
        download_logo(pointer);
        close_port_dialog();
    } catch (const std::exception&) {
        error_trap(pointer, port_tried, Command::download);
    }
}

void PhoneCommands::download_logo(Pointer& pointer)
{
    pointer.busy();
    PhoneLogo& logo = link_.Logo();
    logo::Bitmap read;
    auto take = [&] {
        document_.replace(QStringLiteral("Download from phone"), read, QStringLiteral("from_phone"), QString());
    };
    try {
        const std::int16_t width = logo.LogoWidth();
        const std::int16_t height = logo.LogoHeight();
        if (width > 0 && height > 0) {
            // Every position is asked, whatever size the phone reported.
            for (int x = 0; x < logo::WIDTH; ++x)
                for (int y = 0; y < logo::HEIGHT; ++y)
                    if (logo.Pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)) == PhoneLogo::DARK)
                        read.set_pixel(x, y);
        }
    } catch (const std::exception&) {
        take();
        throw;
    }
    take();
    pointer.arrow();
}

PhoneLogo& PhoneCommands::logo_from_document()
{
    const std::string net_code = module1_.net_code.toStdString();
    PhoneLogo& logo = link_.Logo();
    logo.SetKind(PhoneLogo::OPERATOR_LOGO);
    logo.SetNetCode(net_code);
    logo.Fetch(PhoneLogo::OPERATOR_LOGO, true);
    const logo::Bitmap& pixels = document_.bitmap();
    for (int x = 0; x < logo::WIDTH; ++x)
        for (int y = 0; y < logo::HEIGHT; ++y)
            logo.SetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          pixels.pixel(x, y) ? PhoneLogo::DARK : PhoneLogo::LIGHT);
    logo.SetNetCode(net_code);
    return logo;
}

void PhoneCommands::upload_to_phone()
{
    pump(1);
    Pointer pointer;
    QString port_tried;
    try {
        pointer.busy();
        if (!connect_link(Command::upload, pointer, port_tried))
            return;
        PhoneLogo& logo = logo_from_document();
        logo.Store();
        close_port_dialog();
        pointer.arrow();
    } catch (const std::exception&) {
        error_trap(pointer, port_tried, Command::upload);
    }
}

void PhoneCommands::send_as_sms()
{
    if (!number_dialog_)
        number_dialog_ = std::make_unique<SmsNumberDialog>(owner_);
    services_.modal->run(*number_dialog_);
    const QString number = number_dialog_->number();
    if (number.isEmpty())
        return;

    Pointer pointer;
    pump(1);
    QString port_tried;
    try {
        if (!connect_link(Command::sms, pointer, port_tried))
            return;
        PhoneLogo& logo = logo_from_document();
        logo.SendSms(number.toStdString());
        if (logo.SendFailed() != 0) {
            pointer.arrow();
            services_.messages->message(owner_, QMessageBox::Warning, QStringLiteral("SMS Error"),
                                        QStringLiteral("Logo as SMS was not sent"));
            close_port_dialog();
            close_number_dialog();
            return;
        }
        // The pointer stays busy until the user has read this.
        services_.messages->message(owner_, QMessageBox::NoIcon, QStringLiteral("Mosaicon"),
                                    QStringLiteral("Logo was successfully sent to number ") + number);
        close_number_dialog();
        close_port_dialog();
        pointer.arrow();
    } catch (const std::exception&) {
        error_trap(pointer, port_tried, Command::sms);
    }
}
