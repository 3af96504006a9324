#include "phone/phone_commands.h"

#include "model/logo.h"
#include "phone/port_dialog.h"
#include "phone/sms_number_dialog.h"
#include "platform/grid_control.h"

#include <QCoreApplication>
#include <QGuiApplication>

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

// The pointer as the commands set it step by step; the default arrow again however
// the command ends.
class PhoneCommands::Pointer {
public:
    Pointer() = default;
    Pointer(const Pointer&) = delete;
    Pointer& operator=(const Pointer&) = delete;
    ~Pointer() { arrow(); }
    void hourglass()
    {
        if (!busy_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        busy_ = true;
    }
    void arrow()
    {
        if (busy_)
            QGuiApplication::restoreOverrideCursor();
        busy_ = false;
    }

private:
    bool busy_ = false;
};

PhoneCommands::PhoneCommands(Module1& module1, Services& services, PhoneLink& link, Editor editor)
    : module1_(module1), services_(services), link_(link), editor_(editor)
{
}

PhoneCommands::~PhoneCommands() = default;

void PhoneCommands::redraw_on()
{
    editor_.edit_grid.set_redraw(true);
    editor_.preview_grid.set_redraw(true);
}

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
                port_dialog_ = std::make_unique<PortDialog>(editor_.owner);
            services_.modal->run(*port_dialog_);
            port = port_dialog_->chosen_port();
            if (port.isEmpty())
                return false;
        }
        pointer.hourglass();
        port_tried = port;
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
    redraw_on();
    pointer.arrow();
    services_.settings->set_value(SETTINGS_SECTION, SETTINGS_KEY, QString());
    services_.messages->message(editor_.owner, QMessageBox::Warning, QStringLiteral("Connection Error"),
                                QStringLiteral("No Mobile Phone is connected to port ") + port_tried);
    close_port_dialog();
    if (command == Command::sms)
        close_number_dialog();
}

void PhoneCommands::download_from_phone()
{
    pump(1);
    Pointer pointer;
    QString port_tried;
    try {
        pointer.hourglass();
        if (!connect_link(Command::download, pointer, port_tried))
            return;
        PhoneLogo& logo = link_.Logo();
        logo.SetNetCode(module1_.net_code.toStdString());
        logo.SetKind(PhoneLogo::OPERATOR_LOGO);
        logo.Fetch(PhoneLogo::OPERATOR_LOGO, true);
        pump(1);
        module1_.logo_name = QStringLiteral("from_phone");
        module1_.logo_path.clear();
        download_logo(pointer);
        close_port_dialog();
        redraw_on();
    } catch (const std::exception&) {
        error_trap(pointer, port_tried, Command::download);
    }
}

void PhoneCommands::download_logo(Pointer& pointer)
{
    pointer.hourglass();
    editor_.picture.fill(Qt::white);
    editor_.edit_grid.clear();
    editor_.preview_grid.clear();
    editor_.edit_grid.set_redraw(false);
    editor_.preview_grid.set_redraw(false);
    PhoneLogo& logo = link_.Logo();
    const std::int16_t width = logo.LogoWidth();
    const std::int16_t height = logo.LogoHeight();
    if (width > 0 && height > 0) {
        // Every position is asked, whatever size the phone reported.
        for (int x = 0; x < logo::WIDTH; ++x)
            for (int y = 0; y < logo::HEIGHT; ++y)
                if (logo.Pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)) == PhoneLogo::DARK) {
                    editor_.edit_grid.set_cell_colour(y, x, logo::SET_COLOUR);
                    editor_.preview_grid.set_cell_colour(y, x, logo::SET_COLOUR);
                    editor_.picture.setPixel(x, y, qRgb(0, 0, 0));
                }
    }
    pointer.arrow();
    redraw_on();
    editor_.host.update_caption();
}

PhoneLogo& PhoneCommands::logo_from_grid()
{
    const std::string net_code = module1_.net_code.toStdString();
    PhoneLogo& logo = link_.Logo();
    logo.SetKind(PhoneLogo::OPERATOR_LOGO);
    logo.SetNetCode(net_code);
    logo.Fetch(PhoneLogo::OPERATOR_LOGO, true);
    editor_.edit_grid.set_redraw(false);
    editor_.preview_grid.set_redraw(false);
    for (int x = 0; x < logo::WIDTH; ++x)
        for (int y = 0; y < logo::HEIGHT; ++y)
            logo.SetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          logo::cell_is_set(editor_.edit_grid.cell_colour(y, x)) ? PhoneLogo::DARK : PhoneLogo::LIGHT);
    logo.SetNetCode(net_code);
    return logo;
}

void PhoneCommands::upload_to_phone()
{
    pump(1);
    Pointer pointer;
    QString port_tried;
    try {
        pointer.hourglass();
        if (!connect_link(Command::upload, pointer, port_tried))
            return;
        PhoneLogo& logo = logo_from_grid();
        logo.Store();
        close_port_dialog();
        redraw_on();
        pointer.arrow();
    } catch (const std::exception&) {
        error_trap(pointer, port_tried, Command::upload);
    }
}

void PhoneCommands::send_as_sms()
{
    if (!number_dialog_)
        number_dialog_ = std::make_unique<SmsNumberDialog>(editor_.owner);
    services_.modal->run(*number_dialog_);
    const QString number = number_dialog_->number();
    if (number.isEmpty())
        return;

    Pointer pointer;
    pointer.hourglass();
    pump(1);
    QString port_tried;
    try {
        if (!connect_link(Command::sms, pointer, port_tried))
            return;
        PhoneLogo& logo = logo_from_grid();
        logo.SendSms(number.toStdString());
        if (logo.SendFailed() != 0) {
            redraw_on();
            pointer.arrow();
            services_.messages->message(editor_.owner, QMessageBox::Warning, QStringLiteral("SMS Error"),
                                        QStringLiteral("Logo as SMS was not sent"));
            close_port_dialog();
            close_number_dialog();
            return;
        }
        // The grids stay frozen and the pointer busy until the user has read this.
        services_.messages->message(editor_.owner, QMessageBox::NoIcon, QStringLiteral("Mosaicon"),
                                    QStringLiteral("Logo was successfully sent to number ") + number);
        close_number_dialog();
        close_port_dialog();
        redraw_on();
        pointer.arrow();
    } catch (const std::exception&) {
        error_trap(pointer, port_tried, Command::sms);
    }
}
