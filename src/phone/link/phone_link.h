// What the editor needs of a phone link: open and close it at a serial port,
// read the network code, and a logo object that fetches, edits, stores and sends
// the phone's logos: the operator logo, a caller group's logo with its name, the
// startup logo, and picture messages (sent only). Every failure is thrown as
// PhoneLinkError.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

class PhoneLinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PhoneLogo {
public:
    // The kinds of logo SetKind and Fetch take.
    static constexpr std::int32_t STARTUP_LOGO = 1;
    static constexpr std::int32_t OPERATOR_LOGO = 2;
    static constexpr std::int32_t CALLER_LOGO = 3;
    static constexpr std::int32_t PICTURE_MESSAGE = 4;
    // Caller groups as the phones number them.
    static constexpr std::int16_t FIRST_GROUP = 1;
    static constexpr std::int16_t LAST_GROUP = 5;
    // Pixel values as Pixel answers them; SetPixel takes anything but DARK as light.
    static constexpr std::int16_t DARK = 0;
    static constexpr std::int16_t LIGHT = 1;

    virtual ~PhoneLogo() = default;
    virtual std::int16_t SendFailed() = 0;
    virtual void Store() = 0;
    virtual void Fetch(std::int32_t kind, bool flag) = 0;
    virtual std::int16_t Pixel(std::int16_t x, std::int16_t y) = 0;
    virtual void SetPixel(std::int16_t x, std::int16_t y, std::int16_t value) = 0;
    virtual void SetKind(std::int32_t kind) = 0;
    virtual void SetNetCode(const std::string& code) = 0;
    virtual std::int16_t LogoWidth() = 0;
    virtual std::int16_t LogoHeight() = 0;
    virtual void SendSms(const std::string& number) = 0;

    // Beyond the operator logo. A link that knows only the operator logo refuses them.
    // The caller group that Fetch and Store of a caller logo use; a group outside
    // FIRST_GROUP to LAST_GROUP is refused here, before anything reaches the phone.
    virtual void SetGroup(std::int16_t group);
    // The group's name as the last Fetch of a caller logo read it (UTF-8).
    virtual std::string GroupName() { return {}; }
    // The name Store writes with a caller logo; empty: the phone's own name for the group.
    virtual void SetGroupName(const std::string& name);
    // The text SendSms sends with a picture message (UTF-8).
    virtual void SetText(const std::string& text);
};

class PhoneLink {
public:
    virtual ~PhoneLink() = default;
    virtual bool Connected() = 0;
    virtual void Connect(const std::string& port) = 0;
    virtual void Disconnect() = 0;
    virtual std::string NetCode() = 0;
    // The same object on every call, keeping what earlier calls set.
    virtual PhoneLogo& Logo() = 0;

    // May be called from another thread while a call waits for the phone: that call
    // gives up soon with a PhoneLinkError and the link is closed.
    virtual void cancel() {}
};

// The link used until a phone backend is available: never connected, and every
// attempt to reach a phone fails with a clear reason.
std::unique_ptr<PhoneLink> make_unavailable_phone_link();
