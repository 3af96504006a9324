#include "phone/link/phone_link.h"

namespace {
const char* const NO_BACKEND = "No phone backend is available in this build";

class UnavailableLogo final : public PhoneLogo {
public:
    std::int16_t SendFailed() override { return 1; }
    void Store() override { throw PhoneLinkError(NO_BACKEND); }
    void Fetch(std::int32_t, bool) override { throw PhoneLinkError(NO_BACKEND); }
    std::int16_t Pixel(std::int16_t, std::int16_t) override { return 1; }
    void SetPixel(std::int16_t, std::int16_t, std::int16_t) override {}
    void SetKind(std::int32_t) override {}
    void SetNetCode(const std::string&) override {}
    std::int16_t LogoWidth() override { return 0; }
    std::int16_t LogoHeight() override { return 0; }
    void SendSms(const std::string&) override { throw PhoneLinkError(NO_BACKEND); }
};

class UnavailableLink final : public PhoneLink {
public:
    bool Connected() override { return false; }
    void Connect(const std::string&) override { throw PhoneLinkError(NO_BACKEND); }
    void Disconnect() override {}
    std::string NetCode() override { throw PhoneLinkError(NO_BACKEND); }
    PhoneLogo& Logo() override { return logo_; }

private:
    UnavailableLogo logo_;
};
}  // namespace

std::unique_ptr<PhoneLink> make_unavailable_phone_link() { return std::make_unique<UnavailableLink>(); }
