#include "virtual_phone/sms.h"

namespace virtual_phone {

namespace {

// Offsets in the submit frame, after the SMS centre's twelve bytes.
constexpr std::size_t FIRST_BYTE = 12;
constexpr std::size_t DCS = 15;
constexpr std::size_t UDL = 16;
constexpr std::size_t NUMBER = 17;
constexpr std::size_t USER_DATA = 36;

constexpr std::uint8_t HAS_HEADER = 0x40;
constexpr unsigned OPERATOR_LOGO_PORT = 0x1582;

enum class Coding { SEVEN_BIT, EIGHT_BIT, UCS2 };

Coding coding_of(std::uint8_t dcs)
{
    if ((dcs & 0xf0) == 0xf0) return dcs & 0x04 ? Coding::EIGHT_BIT : Coding::SEVEN_BIT;
    switch ((dcs >> 2) & 0x03) {
    case 1: return Coding::EIGHT_BIT;
    case 2: return Coding::UCS2;
    default: return Coding::SEVEN_BIT;
    }
}

// Whether a user data header addresses the operator logo port.
bool addresses_logo_port(std::span<const std::uint8_t> header)
{
    for (std::size_t i = 0; i + 1 < header.size();) {
        const std::uint8_t id = header[i], length = header[i + 1];
        const auto value = header.subspan(i + 2, std::min<std::size_t>(length, header.size() - i - 2));
        if (id == 0x05 && value.size() == 4 && (value[0] << 8 | value[1]) == OPERATOR_LOGO_PORT) return true;
        if (id == 0x04 && value.size() == 2 && value[0] == (OPERATOR_LOGO_PORT & 0xff)) return true;
        i += 2u + length;
    }
    return false;
}

// Network code and bitmap of an operator logo message; false when it is malformed.
bool decode_logo(std::span<const std::uint8_t> data, SubmittedSms& sms)
{
    if (data.size() < 3) return false;
    sms.network_code = decode_network_code(data);
    data = data.subspan(3);
    if (!data.empty() && data[0] == 0x0a) data = data.subspan(1);  // older senders put a line feed here
    // Bitmap header: info field, width, height, depth.
    if (data.size() < 4 + BITMAP_BYTES || data[1] != 72 || data[2] != 14 || data[3] != 1) return false;
    sms.bits = decode_bitmap(data.subspan(4, BITMAP_BYTES));
    return !sms.network_code.empty();
}

std::string utc_time(std::time_t when)
{
    std::tm tm{};
    gmtime_r(&when, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

}  // namespace

std::optional<SubmittedSms> decode_submit(std::span<const std::uint8_t> frame, std::string& reason)
{
    if (frame.size() < USER_DATA) {
        reason = "an SMS frame of " + std::to_string(frame.size()) + " bytes is too short";
        return std::nullopt;
    }
    if ((frame[FIRST_BYTE] & 0x03) != 0x01) {
        reason = "the SMS is no submit message";
        return std::nullopt;
    }
    SubmittedSms sms;
    const auto number = decode_number(frame.subspan(NUMBER, USER_DATA - NUMBER), true);
    if (!number || number->empty()) {
        reason = "the SMS has no valid recipient number";
        return std::nullopt;
    }
    sms.number = *number;
    sms.dialable = is_dialable(frame.subspan(NUMBER, USER_DATA - NUMBER));

    const Coding coding = coding_of(frame[DCS]);
    const std::size_t udl = frame[UDL];
    const std::size_t data_bytes = coding == Coding::SEVEN_BIT ? (udl * 7 + 7) / 8 : udl;
    if (data_bytes > 140 || frame.size() < USER_DATA + data_bytes) {
        reason = "the SMS user data runs past its frame";
        return std::nullopt;
    }
    auto data = frame.subspan(USER_DATA, data_bytes);
    std::span<const std::uint8_t> header;
    if (frame[FIRST_BYTE] & HAS_HEADER) {
        if (data.empty() || data[0] + 1u > data.size()) {
            reason = "the SMS user data header runs past its data";
            return std::nullopt;
        }
        header = data.subspan(1, data[0]);
    }

    if (coding == Coding::EIGHT_BIT && addresses_logo_port(header)) {
        if (!decode_logo(data.subspan(header.size() + (header.empty() ? 0 : 1)), sms)) {
            reason = "the operator logo in the SMS is malformed";
            return std::nullopt;
        }
        sms.is_logo = true;
    } else if (coding == Coding::SEVEN_BIT && header.empty()) {
        sms.text = unpack_septets(data, udl);
    } else {
        sms.user_data.assign(data.begin(), data.end());
    }
    return sms;
}

std::string outbox_record(const SubmittedSms& sms, std::time_t when)
{
    std::string out = "time: " + utc_time(when) + "\nnumber: " + sms.number + "\n";
    if (sms.is_logo)
        out += "network: " + sms.network_code + "\nlogo:\n" + logo::text_picture(sms.bits);
    else if (!sms.user_data.empty())
        out += "data: " + hex(sms.user_data) + "\n";
    else
        out += "text: " + sms.text + "\n";
    return out + "\n";
}

}  // namespace virtual_phone
