#include "phone/phone_commands.h"

#include "model/logo.h"
#include "model/logo_kind.h"
#include "phone/caller_group_dialog.h"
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

// A logo of a size its kind cannot have, as the phone reported it: nothing is taken
// from the phone or written to it.
class SizeError : public PhoneLinkError {
public:
    using PhoneLinkError::PhoneLinkError;
};

std::int32_t link_kind(logo::Kind kind)
{
    switch (kind) {
    case logo::Kind::caller_logo: return PhoneLogo::CALLER_LOGO;
    case logo::Kind::startup_logo: return PhoneLogo::STARTUP_LOGO;
    case logo::Kind::picture_message: return PhoneLogo::PICTURE_MESSAGE;
    case logo::Kind::operator_logo: break;
    }
    return PhoneLogo::OPERATOR_LOGO;
}

std::string lower_title(logo::Kind kind)
{
    std::string title(logo::kind_info(kind).title);
    if (!title.empty())
        title[0] = static_cast<char>(title[0] - 'A' + 'a');
    return title;
}

std::string size_text(int width, int height) { return std::to_string(width) + " x " + std::to_string(height) + " pixels"; }

// The size the phone reported after a Fetch, refused when no logo of the kind has it.
logo::Size reported_size(PhoneLogo& logo, logo::Kind kind)
{
    const int width = logo.LogoWidth(), height = logo.LogoHeight();
    if (!logo::kind_holds(kind, width, height))
        throw SizeError("The phone reported a " + lower_title(kind) + " of " + size_text(width, height) +
                        ", a size no " + lower_title(kind) + " has.");
    return {width, height};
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
        if (command == Command::download && document_.kind() == logo::Kind::operator_logo)
            link_.Logo().Fetch(PhoneLogo::OPERATOR_LOGO, true);
        if (!remembered)
            services_.settings->set_value(SETTINGS_SECTION, SETTINGS_KEY, port);
        pump(command == Command::download ? PASSES_AFTER_CONNECT_DOWNLOAD : PASSES_AFTER_CONNECT_UPLOAD);
    }
    module1_.net_code = QString::fromStdString(link_.NetCode());
    return true;
}

void PhoneCommands::error_trap(Pointer& pointer, const QString& port_tried, Command command, const QString& detail)
{
    pointer.arrow();
    services_.settings->set_value(SETTINGS_SECTION, SETTINGS_KEY, QString());
    // A link that was open already fails at the port it was opened on.
    services_.messages->message(owner_, QMessageBox::Warning, QStringLiteral("Connection Error"),
                                QStringLiteral("No Mobile Phone is connected to port ") +
                                    (port_tried.isEmpty() ? open_port_ : port_tried) +
                                    (detail.isEmpty() ? QString() : QStringLiteral("\n") + detail));
    close_port_dialog();
    if (command == Command::sms)
        close_number_dialog();
}

QString PhoneCommands::failure_detail(logo::Kind kind, const std::exception& e) const
{
    // The operator logo's message is the one it always was.
    if (kind == logo::Kind::operator_logo && !dynamic_cast<const SizeError*>(&e))
        return {};
    return QString::fromStdString(e.what());
}

void PhoneCommands::refuse(const QString& why)
{
    services_.messages->message(owner_, QMessageBox::Information, QStringLiteral("Mosaicon"), why);
}

std::optional<PhoneCommands::CallerGroup> PhoneCommands::choose_caller_group()
{
    if (!group_dialog_)
        group_dialog_ = std::make_unique<CallerGroupDialog>(owner_);
    group_dialog_->preset(document_.details().caller_group, QString::fromStdString(document_.details().group_name));
    services_.modal->run(*group_dialog_);
    if (group_dialog_->group() == 0)
        return std::nullopt;
    return CallerGroup{group_dialog_->group(), group_dialog_->name()};
}

bool PhoneCommands::prepare_transfer(const QString& verb, std::optional<CallerGroup>& caller)
{
    const logo::Kind kind = document_.kind();
    if (kind == logo::Kind::picture_message) {
        refuse(QStringLiteral("A picture message is sent as SMS: the phone keeps none to %1.").arg(verb));
        return false;
    }
    return kind != logo::Kind::caller_logo || (caller = choose_caller_group());
}

void PhoneCommands::set_pixels(PhoneLogo& logo)
{
    const logo::Bitmap& pixels = document_.bitmap();
    for (int x = 0; x < pixels.width(); ++x)
        for (int y = 0; y < pixels.height(); ++y)
            logo.SetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          pixels.pixel(x, y) ? PhoneLogo::DARK : PhoneLogo::LIGHT);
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
    const logo::Kind kind = document_.kind();
    std::optional<CallerGroup> caller;
    if (!prepare_transfer(QStringLiteral("download"), caller))
        return;
    pump(1);
    Pointer pointer;
    QString port_tried;
    try {
        if (!connect_link(Command::download, pointer, port_tried))
            return;
        if (kind != logo::Kind::operator_logo) {
            download_kind(kind, caller, pointer);
            close_port_dialog();
            return;
        }
        PhoneLogo& logo = link_.Logo();
        logo.SetNetCode(module1_.net_code.toStdString());
        logo.SetKind(PhoneLogo::OPERATOR_LOGO);
        logo.Fetch(PhoneLogo::OPERATOR_LOGO, true);
        pump(1);
        download_logo(pointer);
        close_port_dialog();
    } catch (const std::exception& e) {
        error_trap(pointer, port_tried, Command::download, failure_detail(kind, e));
    }
}

void PhoneCommands::download_kind(logo::Kind kind, const std::optional<CallerGroup>& caller, Pointer& pointer)
{
    PhoneLogo& logo = link_.Logo();
    logo.SetKind(link_kind(kind));
    if (caller)
        logo.SetGroup(static_cast<std::int16_t>(caller->group));
    logo.Fetch(link_kind(kind), true);
    pump(1);
    pointer.busy();
    // Read whole before the document changes: a link that fails part-way leaves the
    // editor as it was.
    logo::Bitmap read(reported_size(logo, kind));
    for (int x = 0; x < read.width(); ++x)
        for (int y = 0; y < read.height(); ++y)
            if (logo.Pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)) == PhoneLogo::DARK)
                read.set_pixel(x, y);
    logo::LogoDetails details = document_.details();
    if (caller) {
        // The phone's name for the group where the library tells it, else the one given.
        const std::string phone_name = logo.GroupName();
        details.caller_group = caller->group;
        details.group_name = phone_name.empty() ? caller->name.toStdString() : phone_name;
    }
    document_.replace(QStringLiteral("Download from phone"), read, QStringLiteral("from_phone"), QString(), kind, details);
    pointer.arrow();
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
    set_pixels(logo);
    logo.SetNetCode(net_code);
    return logo;
}

void PhoneCommands::upload_to_phone()
{
    const logo::Kind kind = document_.kind();
    std::optional<CallerGroup> caller;
    if (!prepare_transfer(QStringLiteral("upload"), caller))
        return;
    pump(1);
    Pointer pointer;
    QString port_tried;
    try {
        pointer.busy();
        if (!connect_link(Command::upload, pointer, port_tried))
            return;
        if (kind != logo::Kind::operator_logo)
            upload_kind(kind, caller);
        else
            logo_from_document().Store();
        close_port_dialog();
        pointer.arrow();
    } catch (const std::exception& e) {
        error_trap(pointer, port_tried, Command::upload, failure_detail(kind, e));
    }
}

void PhoneCommands::upload_kind(logo::Kind kind, const std::optional<CallerGroup>& caller)
{
    PhoneLogo& logo = link_.Logo();
    logo.SetKind(link_kind(kind));
    if (caller)
        logo.SetGroup(static_cast<std::int16_t>(caller->group));
    // The phone's own logo first: its size, and what a caller group keeps beside it.
    logo.Fetch(link_kind(kind), true);
    const logo::Size phone = reported_size(logo, kind);
    if (phone != document_.bitmap().size())
        throw SizeError("The phone's " + lower_title(kind) + " is " + size_text(phone.width, phone.height) +
                        "; this one is " + size_text(document_.bitmap().width(), document_.bitmap().height()) + ".");
    set_pixels(logo);
    if (caller)
        logo.SetGroupName(caller->name.toStdString());
    logo.Store();
    if (caller) {
        logo::LogoDetails details = document_.details();
        details.caller_group = caller->group;
        details.group_name = caller->name.toStdString();
        document_.set_details(details);
    }
}

PhoneLogo& PhoneCommands::logo_to_send(logo::Kind kind, const std::string& text)
{
    PhoneLogo& logo = link_.Logo();
    logo.SetKind(link_kind(kind));
    if (kind == logo::Kind::picture_message)
        logo.SetText(text);
    set_pixels(logo);
    return logo;
}

void PhoneCommands::send_as_sms()
{
    const logo::Kind kind = document_.kind();
    if (kind == logo::Kind::startup_logo)
        return refuse(QStringLiteral("A startup logo cannot be sent as SMS: upload it to the phone instead."));
    const bool picture = kind == logo::Kind::picture_message;
    if (!number_dialog_)
        number_dialog_ = std::make_unique<SmsNumberDialog>(owner_);
    number_dialog_->ask_message_text(picture, QString::fromStdString(document_.details().message_text));
    services_.modal->run(*number_dialog_);
    const QString number = number_dialog_->number();
    if (number.isEmpty())
        return;
    const std::string text = number_dialog_->message_text().toStdString();
    if (picture) {
        // The text stays with the picture for the next send, as its number does not.
        logo::LogoDetails details = document_.details();
        details.message_text = text;
        document_.set_details(details);
    }

    Pointer pointer;
    pump(1);
    QString port_tried;
    try {
        if (!connect_link(Command::sms, pointer, port_tried))
            return;
        PhoneLogo& logo = kind == logo::Kind::operator_logo ? logo_from_document() : logo_to_send(kind, text);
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
    } catch (const std::exception& e) {
        error_trap(pointer, port_tried, Command::sms, failure_detail(kind, e));
    }
}
