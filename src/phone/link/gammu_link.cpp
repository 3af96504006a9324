#include "phone/link/gammu_link.h"

#include "model/logo.h"

#include <gammu.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>

namespace {
// Tries per request, as the library's own tool makes them.
constexpr int REPLIES = 3;
// The send report comes from the network through the phone; the caller's own
// deadline is a little longer, so that this wait ends the call cleanly first.
constexpr auto SEND_REPORT_WAIT = std::chrono::seconds(50);
// A GSM address holds at most 20 digits.
constexpr std::size_t MAX_NUMBER_DIGITS = 20;
constexpr int REPORT_PENDING = -1;

// Refusals by a phone that still answers; every other failure leaves the link in
// doubt (cable pulled, phone gone, garbage on the line), and the link is closed.
bool leaves_link_usable(GSM_Error e)
{
    switch (e) {
    case ERR_NOTSUPPORTED:
    case ERR_NOTIMPLEMENTED:
    case ERR_EMPTY:
    case ERR_SECURITYERROR:
    case ERR_PERMISSION:
    case ERR_INVALIDLOCATION:
    case ERR_GETTING_SMSC:
    case ERR_EMPTYSMSC:
    case ERR_NOSIM:
    case ERR_MEMORY:
    case ERR_FULL:
        return true;
    default:
        return false;
    }
}

std::string failure(const char* what, GSM_Error e)
{
    return std::string(what) + " failed: " + GSM_ErrorString(e);
}

void require_operator_logo(std::int32_t kind)
{
    if (kind != PhoneLogo::OPERATOR_LOGO)
        throw PhoneLinkError("Logo kind " + std::to_string(kind) + " is not supported; only 2, the operator logo");
}

void require_storable(const std::string& net_code)
{
    if (!logo::is_network_code(net_code))
        throw PhoneLinkError("The network code \"" + net_code +
                             "\" is not a three-digit country code, a blank and a two-digit network code");
}

class GammuLink;

class GammuLogo final : public PhoneLogo {
public:
    explicit GammuLogo(GammuLink& link) : link_(link) {}

    std::int16_t SendFailed() override { return send_failed_; }
    void Store() override;
    void Fetch(std::int32_t kind, bool flag) override;
    std::int16_t Pixel(std::int16_t x, std::int16_t y) override
    {
        // Nothing is set beyond the size the phone reported.
        return dark_.pixel(x, y) ? DARK : LIGHT;
    }
    void SetPixel(std::int16_t x, std::int16_t y, std::int16_t value) override
    {
        if (x < 0 || y < 0 || x >= logo::WIDTH || y >= logo::HEIGHT)
            throw PhoneLinkError("Pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                 ") is outside the 72 x 14 logo");
        // A logo that is drawn on is a whole logo, whatever the phone had.
        width_ = logo::WIDTH;
        height_ = logo::HEIGHT;
        dark_.set_pixel(x, y, value == DARK);
    }
    void SetKind(std::int32_t kind) override
    {
        require_operator_logo(kind);
        kind_ = kind;
    }
    void SetNetCode(const std::string& code) override { net_code_ = code; }
    std::int16_t LogoWidth() override { return width_; }
    std::int16_t LogoHeight() override { return height_; }
    void SendSms(const std::string& number) override;

private:
    GSM_Bitmap bitmap() const
    {
        GSM_Bitmap b{};
        b.Type = GSM_OperatorLogo;
        b.BitmapWidth = logo::WIDTH;
        b.BitmapHeight = logo::HEIGHT;
        GSM_ClearBitmap(&b);
        std::strncpy(b.NetworkCode, net_code_.c_str(), sizeof b.NetworkCode - 1);
        for (int y = 0; y < logo::HEIGHT; ++y)
            for (int x = 0; x < logo::WIDTH; ++x)
                if (dark_.pixel(x, y))
                    GSM_SetPointBitmap(&b, x, y);
        return b;
    }

    GammuLink& link_;
    logo::Bitmap dark_;
    std::int16_t width_ = 0;
    std::int16_t height_ = 0;
    std::int32_t kind_ = OPERATOR_LOGO;
    std::string net_code_;
    std::int16_t send_failed_ = 0;
};

class GammuLink final : public PhoneLink {
public:
    ~GammuLink() override { close(); }

    bool Connected() override
    {
        std::lock_guard lock(mutex_);
        return machine_ != nullptr && GSM_IsConnected(machine_);
    }

    void Connect(const std::string& port) override
    {
        const GammuPort where = gammu_port(port);
        close();
        cancelled_ = false;
        GSM_StateMachine* s = GSM_AllocStateMachine();
        if (s == nullptr)
            throw PhoneLinkError("Out of memory");
        GSM_Config* config = GSM_GetConfig(s, 0);
        config->Device = strdup(where.device.c_str());
        config->Connection = strdup(where.connection.c_str());
        config->Model[0] = '\0';  // detected
        config->DebugLevel[0] = '\0';
        config->DebugFile = nullptr;
        config->UseGlobalDebugFile = FALSE;
        config->LockDevice = FALSE;
        config->SyncTime = FALSE;
        config->StartInfo = FALSE;
        GSM_SetConfigNum(s, 1);
        {
            std::lock_guard lock(mutex_);
            machine_ = s;
        }
        const GSM_Error e = GSM_InitConnection(s, REPLIES);
        if (e != ERR_NONE) {
            close();
            throw PhoneLinkError("Could not open the link at " + where.device + ": " + GSM_ErrorString(e));
        }
    }

    void Disconnect() override { close(); }

    std::string NetCode() override
    {
        GSM_NetworkInfo info{};
        check(GSM_GetNetworkInfo(machine(), &info), "Reading the network code");
        return info.NetworkCode;
    }

    PhoneLogo& Logo() override { return logo_; }

    void cancel() override
    {
        cancelled_ = true;
        std::lock_guard lock(mutex_);
        if (machine_ != nullptr)
            GSM_AbortOperation(machine_);
    }

    // The open link, or an error: every phone call of the logo goes through here.
    GSM_StateMachine* machine()
    {
        // A cancel that came after the last call ended still poisons the library's
        // state for good: start again from a closed link.
        if (cancelled_.exchange(false))
            close();
        std::lock_guard lock(mutex_);
        if (machine_ == nullptr || !GSM_IsConnected(machine_))
            throw PhoneLinkError("The link to the phone is not open");
        return machine_;
    }

    void check(GSM_Error e, const char* what)
    {
        if (e == ERR_NONE)
            return;
        if (!leaves_link_usable(e))
            close();
        throw PhoneLinkError(failure(what, e));
    }

    // Sends one message and reads the device until the phone reports on it. The
    // library returns from GSM_SendSMS at once: the report arrives only while the
    // device is read. Returns the report: 0 sent, anything else refused.
    int send_and_wait(GSM_SMSMessage& sms)
    {
        GSM_StateMachine* s = machine();
        int report = REPORT_PENDING;
        auto on_report = [](GSM_StateMachine*, int status, int, void* data) { *static_cast<int*>(data) = status; };
        GSM_SetSendSMSStatusCallback(s, on_report, &report);
        struct Unhook {
            GSM_StateMachine* s;
            ~Unhook() { GSM_SetSendSMSStatusCallback(s, nullptr, nullptr); }
        };
        {
            Unhook unhook{s};
            check(GSM_SendSMS(s, &sms), "Sending the SMS");
            const auto deadline = std::chrono::steady_clock::now() + SEND_REPORT_WAIT;
            while (report == REPORT_PENDING) {
                if (cancelled_ || std::chrono::steady_clock::now() > deadline)
                    break;
                if (GSM_ReadDevice(s, TRUE) < 0)
                    break;
            }
        }
        if (report == REPORT_PENDING) {
            close();
            throw PhoneLinkError("The phone gave no report on the SMS");
        }
        return report;
    }

private:
    void close()
    {
        GSM_StateMachine* s = nullptr;
        {
            std::lock_guard lock(mutex_);
            s = machine_;
        }
        if (s == nullptr)
            return;
        GSM_TerminateConnection(s);
        {
            std::lock_guard lock(mutex_);
            machine_ = nullptr;
        }
        GSM_FreeStateMachine(s);
    }

    std::mutex mutex_;  // machine_ is read by cancel() on another thread
    GSM_StateMachine* machine_ = nullptr;
    std::atomic<bool> cancelled_{false};
    GammuLogo logo_{*this};
};

void GammuLogo::Fetch(std::int32_t kind, bool)
{
    require_operator_logo(kind);
    GSM_Bitmap b{};
    b.Type = GSM_OperatorLogo;
    link_.check(GSM_GetBitmap(link_.machine(), &b), "Reading the operator logo");
    // The frame's network code is not kept: the phone's network information is.
    width_ = static_cast<std::int16_t>(std::min<std::size_t>(b.BitmapWidth, logo::WIDTH));
    height_ = static_cast<std::int16_t>(std::min<std::size_t>(b.BitmapHeight, logo::HEIGHT));
    dark_ = logo::Bitmap{};
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            dark_.set_pixel(x, y, GSM_IsPointBitmap(&b, x, y));
}

void GammuLogo::Store()
{
    require_operator_logo(kind_);
    // Anything but "MCC MNC" would put garbage on the wire.
    require_storable(net_code_);
    GSM_Bitmap b = bitmap();
    link_.check(GSM_SetBitmap(link_.machine(), &b), "Storing the operator logo");
}

void GammuLogo::SendSms(const std::string& number)
{
    send_failed_ = 1;
    require_operator_logo(kind_);
    require_storable(net_code_);
    const std::size_t digits = number.size() - (number.starts_with('+') ? 1 : 0);
    // A number no network can take is not sent, as a refused one is not.
    if (digits == 0 || digits > MAX_NUMBER_DIGITS)
        return;

    auto bitmaps = std::make_unique<GSM_MultiBitmap>();
    bitmaps->Number = 1;
    bitmaps->Bitmap[0] = bitmap();
    GSM_MultiPartSMSInfo info;
    GSM_ClearMultiPartSMSInfo(&info);
    info.EntriesNum = 1;
    info.Entries[0].ID = SMS_NokiaOperatorLogo;
    info.Entries[0].Bitmap = bitmaps.get();
    auto messages = std::make_unique<GSM_MultiSMSMessage>();
    if (const GSM_Error e = GSM_EncodeMultiPartSMS(GSM_GetGlobalDebug(), &info, messages.get()); e != ERR_NONE)
        throw PhoneLinkError(failure("Encoding the logo as SMS", e));

    for (int i = 0; i < messages->Number; ++i) {
        GSM_SMSMessage& sms = messages->SMS[i];
        EncodeUnicode(sms.Number, number.c_str(), number.size());
        if (const int report = link_.send_and_wait(sms); report != 0) {
            send_failed_ = static_cast<std::int16_t>(std::clamp(report, 1, 0x7fff));
            return;
        }
    }
    send_failed_ = 0;
}
}  // namespace

GammuPort gammu_port(const std::string& port)
{
    if (port.size() < 2 || port.back() != 'F')
        throw PhoneLinkError("The port \"" + port + "\" does not end in F, the FBUS cable");
    const std::string name = port.substr(0, port.size() - 1);
    const bool com = name.size() > 3 && name.size() <= 6 &&
                     std::equal(name.begin(), name.begin() + 3, "COM",
                                [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; }) &&
                     std::all_of(name.begin() + 3, name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    if (!com)
        return {name, "fbus"};
    const int n = std::stoi(name.substr(3));
    if (n < 1)
        throw PhoneLinkError("There is no serial port " + name);
#ifdef _WIN32
    return {"COM" + std::to_string(n), "fbus"};
#else
    return {"/dev/ttyS" + std::to_string(n - 1), "fbus"};
#endif
}

std::unique_ptr<PhoneLink> make_gammu_phone_link() { return std::make_unique<GammuLink>(); }
