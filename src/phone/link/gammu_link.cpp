#include "phone/link/gammu_link.h"

#include "model/logo.h"

#include <gammu.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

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

// The largest picture libgammu holds: a startup logo of the largest screens.
constexpr int MAX_WIDTH = 96;
constexpr int MAX_HEIGHT = 65;
// What one SMS of a picture message carries as text, in UCS-2 at worst; a caller
// group's name is kept as short.
constexpr std::size_t MAX_TEXT = 120;

void require_kind(std::int32_t kind)
{
    if (kind < PhoneLogo::STARTUP_LOGO || kind > PhoneLogo::PICTURE_MESSAGE)
        throw PhoneLinkError("Logo kind " + std::to_string(kind) + " is not supported; only 1 to 4");
}

// The size of a logo of the kind that no phone has reported.
std::pair<int, int> kind_size(std::int32_t kind)
{
    switch (kind) {
    case PhoneLogo::STARTUP_LOGO: return {84, 48};
    case PhoneLogo::PICTURE_MESSAGE: return {72, 28};
    default: return {logo::WIDTH, logo::HEIGHT};
    }
}

std::size_t characters(const std::string& utf8)
{
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xc0) != 0x80; }));
}

void require_short(const std::string& text, const char* what)
{
    if (characters(text) > MAX_TEXT)
        throw PhoneLinkError(std::string(what) + " has more than " + std::to_string(MAX_TEXT) + " characters");
}

// libgammu's text: UCS-2, high byte first, ended by two zero bytes.
void to_gammu_text(unsigned char* out, const std::string& utf8)
{
    DecodeUTF8(out, utf8.c_str(), utf8.size());
}

std::string from_gammu_text(const unsigned char* text)
{
    std::string out(UnicodeLength(text) * 4 + 1, '\0');
    EncodeUTF8(out.data(), text);
    out.resize(std::strlen(out.c_str()));
    return out;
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
        return on_canvas(x, y) && dark_[index(x, y)] ? DARK : LIGHT;
    }
    void SetPixel(std::int16_t x, std::int16_t y, std::int16_t value) override
    {
        const auto [width, height] = canvas();
        if (!on_canvas(x, y))
            throw PhoneLinkError("Pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the " +
                                 std::to_string(width) + " x " + std::to_string(height) + " logo");
        // A logo that is drawn on is a whole logo, whatever the phone had.
        width_ = static_cast<std::int16_t>(width);
        height_ = static_cast<std::int16_t>(height);
        dark_[index(x, y)] = value == DARK;
    }
    void SetKind(std::int32_t kind) override
    {
        require_kind(kind);
        // Another kind starts from nothing: no size, no pixels of the last one.
        if (kind != kind_)
            clear(0, 0);
        kind_ = kind;
    }
    void SetNetCode(const std::string& code) override { net_code_ = code; }
    std::int16_t LogoWidth() override { return width_; }
    std::int16_t LogoHeight() override { return height_; }
    void SendSms(const std::string& number) override;

    void SetGroup(std::int16_t group) override
    {
        if (group < FIRST_GROUP || group > LAST_GROUP)
            throw PhoneLinkError("There is no caller group " + std::to_string(group) + "; the groups are 1 to 5");
        group_ = group;
    }
    std::string GroupName() override { return group_name_; }
    void SetGroupName(const std::string& name) override
    {
        require_short(name, "The group's name");
        store_name_ = name;
    }
    void SetText(const std::string& text) override
    {
        require_short(text, "The picture message's text");
        text_ = text;
    }

private:
    static std::size_t index(int x, int y) { return static_cast<std::size_t>(y * MAX_WIDTH + x); }
    // The logo SetPixel draws on: as fetched, else as large as a logo of the kind.
    std::pair<int, int> canvas() const
    {
        if (width_ > 0 && height_ > 0)
            return {std::min<int>(width_, MAX_WIDTH), std::min<int>(height_, MAX_HEIGHT)};
        return kind_size(kind_);
    }
    bool on_canvas(int x, int y) const
    {
        const auto [width, height] = canvas();
        return x >= 0 && y >= 0 && x < width && y < height;
    }
    void clear(int width, int height)
    {
        width_ = static_cast<std::int16_t>(width);
        height_ = static_cast<std::int16_t>(height);
        dark_.assign(static_cast<std::size_t>(MAX_WIDTH * MAX_HEIGHT), false);
    }
    // The pixels of what the phone gave, as it reported them.
    void take(const GSM_Bitmap& b)
    {
        // The size is kept as reported, so that the caller can tell a size it does not know.
        clear(static_cast<int>(std::min<std::size_t>(b.BitmapWidth, INT16_MAX)),
              static_cast<int>(std::min<std::size_t>(b.BitmapHeight, INT16_MAX)));
        const int width = std::min<int>(width_, MAX_WIDTH), height = std::min<int>(height_, MAX_HEIGHT);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                dark_[index(x, y)] = GSM_IsPointBitmap(const_cast<GSM_Bitmap*>(&b), x, y);
    }
    GSM_Bitmap bitmap(GSM_Bitmap_Types type) const
    {
        const auto [width, height] = canvas();
        GSM_Bitmap b{};
        b.Type = type;
        b.BitmapWidth = static_cast<size_t>(width);
        b.BitmapHeight = static_cast<size_t>(height);
        GSM_ClearBitmap(&b);
        std::strncpy(b.NetworkCode, net_code_.c_str(), sizeof b.NetworkCode - 1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (dark_[index(x, y)])
                    GSM_SetPointBitmap(&b, x, y);
        return b;
    }
    void require_group() const
    {
        if (group_ == 0)
            throw PhoneLinkError("No caller group was chosen");
    }
    void send(EncodeMultiPartSMSID id, const GSM_Bitmap& b, const std::string& number);

    GammuLink& link_;
    std::vector<bool> dark_ = std::vector<bool>(static_cast<std::size_t>(MAX_WIDTH * MAX_HEIGHT), false);
    std::int16_t width_ = 0;
    std::int16_t height_ = 0;
    std::int32_t kind_ = OPERATOR_LOGO;
    std::string net_code_;
    std::int16_t send_failed_ = 0;
    std::int16_t group_ = 0;
    std::string group_name_;   // as fetched
    std::string store_name_;   // to store
    int ringtone_ = -1;        // as fetched; -1: the phone's default
    std::string text_;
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
    require_kind(kind);
    kind_ = kind;
    GSM_Bitmap b{};
    switch (kind) {
    case OPERATOR_LOGO:
        b.Type = GSM_OperatorLogo;
        link_.check(GSM_GetBitmap(link_.machine(), &b), "Reading the operator logo");
        // The frame's network code is not kept: the phone's network information is.
        // Anything beyond 72 x 14 is cut off.
        take(b);
        width_ = std::min<std::int16_t>(width_, logo::WIDTH);
        height_ = std::min<std::int16_t>(height_, logo::HEIGHT);
        for (int y = 0; y < MAX_HEIGHT; ++y)
            for (int x = 0; x < MAX_WIDTH; ++x)
                if (x >= logo::WIDTH || y >= logo::HEIGHT)
                    dark_[index(x, y)] = false;
        return;
    case STARTUP_LOGO:
        b.Type = GSM_StartupLogo;
        b.Location = 1;
        link_.check(GSM_GetBitmap(link_.machine(), &b), "Reading the startup logo");
        take(b);
        return;
    case CALLER_LOGO:
        require_group();
        b.Type = GSM_CallerGroupLogo;
        b.Location = static_cast<unsigned char>(group_);
        link_.check(GSM_GetBitmap(link_.machine(), &b), "Reading the caller group");
        take(b);
        // libgammu's DCT3 driver clears what it read beside the picture, the location
        // with it: the name and ringtone are then unknown, and Store keeps the
        // phone's default ringtone rather than write a cleared one.
        if (b.Location == 0) {
            group_name_.clear();
            ringtone_ = -1;
        } else {
            group_name_ = from_gammu_text(b.Text);
            ringtone_ = b.DefaultRingtone ? -1 : b.RingtoneID;
        }
        return;
    default:
        throw PhoneLinkError("The phone keeps no picture messages to read; they are only sent");
    }
}

void GammuLogo::Store()
{
    require_kind(kind_);
    GSM_Bitmap b;
    switch (kind_) {
    case OPERATOR_LOGO:
        // Anything but "MCC MNC" would put garbage on the wire.
        require_storable(net_code_);
        b = bitmap(GSM_OperatorLogo);
        link_.check(GSM_SetBitmap(link_.machine(), &b), "Storing the operator logo");
        return;
    case STARTUP_LOGO:
        b = bitmap(GSM_StartupLogo);
        b.Location = 1;
        link_.check(GSM_SetBitmap(link_.machine(), &b), "Storing the startup logo");
        return;
    case CALLER_LOGO:
        require_group();
        b = bitmap(GSM_CallerGroupLogo);
        b.Location = static_cast<unsigned char>(group_);
        to_gammu_text(b.Text, store_name_);
        b.DefaultName = store_name_.empty();
        b.DefaultRingtone = ringtone_ < 0;
        b.RingtoneID = static_cast<unsigned char>(std::max(ringtone_, 0));
        b.BitmapEnabled = TRUE;
        link_.check(GSM_SetBitmap(link_.machine(), &b), "Storing the caller group");
        return;
    default:
        throw PhoneLinkError("A picture message is sent, not stored");
    }
}

void GammuLogo::SendSms(const std::string& number)
{
    send_failed_ = 1;
    require_kind(kind_);
    switch (kind_) {
    case OPERATOR_LOGO:
        require_storable(net_code_);
        return send(SMS_NokiaOperatorLogo, bitmap(GSM_OperatorLogo), number);
    case CALLER_LOGO:
        return send(SMS_NokiaCallerLogo, bitmap(GSM_CallerGroupLogo), number);
    case PICTURE_MESSAGE: {
        GSM_Bitmap b = bitmap(GSM_PictureImage);
        to_gammu_text(b.Text, text_);
        return send(SMS_NokiaPictureImageLong, b, number);
    }
    default:
        throw PhoneLinkError("A startup logo cannot be sent as SMS");
    }
}

void GammuLogo::send(EncodeMultiPartSMSID id, const GSM_Bitmap& b, const std::string& number)
{
    const std::size_t digits = number.size() - (number.starts_with('+') ? 1 : 0);
    // A number no network can take is not sent, as a refused one is not.
    if (digits == 0 || digits > MAX_NUMBER_DIGITS)
        return;

    auto bitmaps = std::make_unique<GSM_MultiBitmap>();
    bitmaps->Number = 1;
    bitmaps->Bitmap[0] = b;
    GSM_MultiPartSMSInfo info;
    GSM_ClearMultiPartSMSInfo(&info);
    info.EntriesNum = 1;
    info.Entries[0].ID = id;
    info.Entries[0].Bitmap = bitmaps.get();
    // The library would send other than ASCII in the locale's encoding, labelled Latin-1:
    // such a text goes as UCS-2.
    info.UnicodeCoding = std::any_of(text_.begin(), text_.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })
                             ? TRUE
                             : FALSE;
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
