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
// The smart messaging ports.
constexpr unsigned OPERATOR_LOGO_PORT = 0x1582;
constexpr unsigned CALLER_LOGO_PORT = 0x1583;
constexpr unsigned MULTIPART_PORT = 0x158a;  // smart messaging 3.0: picture messages

// Smart messaging 3.0 items.
constexpr std::uint8_t SM30_VERSION = 0x30;
constexpr std::uint8_t SM30_LATIN1_TEXT = 0x00;
constexpr std::uint8_t SM30_UCS2_TEXT = 0x01;
constexpr std::uint8_t SM30_PICTURE = 0x02;

constexpr int PICTURE_WIDTH = 72;
constexpr int PICTURE_HEIGHT = 28;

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

// The port and the concatenation a user data header names.
void read_header(std::span<const std::uint8_t> header, SubmittedSms& sms)
{
    for (std::size_t i = 0; i + 1 < header.size();) {
        const std::uint8_t id = header[i], length = header[i + 1];
        const auto value = header.subspan(i + 2, std::min<std::size_t>(length, header.size() - i - 2));
        if (id == 0x05 && value.size() == 4) sms.port = value[0] << 8 | value[1];
        if (id == 0x04 && value.size() == 2) sms.port = 0x1500 | value[0];
        if ((id == 0x00 && value.size() == 3) || (id == 0x08 && value.size() == 4)) {
            const std::size_t at = value.size() - 2;
            sms.reference = id == 0x00 ? value[0] : (value[0] << 8 | value[1]);
            sms.parts = value[at];
            sms.part = value[at + 1];
        }
        i += 2u + length;
    }
}

// A logo's bitmap header (info field, width, height, depth) and its rows; false when
// it is not a one-bit picture of that size.
bool take_bitmap(std::span<const std::uint8_t> data, int width, int height, logo::Bitmap& picture)
{
    if (data.size() < 4 + row_bytes(width, height) || data[1] != width || data[2] != height || data[3] != 1) return false;
    picture = unpack_rows(data.subspan(4, row_bytes(width, height)), width, height);
    return true;
}

void append_utf8(std::string& out, unsigned c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

// A picture message: the version byte, then items of an id, a two-byte length and
// their data, in any order.
bool decode_picture_message(std::span<const std::uint8_t> data, SubmittedSms& sms, std::string& reason)
{
    if (data.empty() || data[0] != SM30_VERSION) {
        reason = "the smart message is of no version the phone knows";
        return false;
    }
    bool has_picture = false;
    for (std::size_t i = 1; i < data.size();) {
        if (i + 3 > data.size()) {
            reason = "the smart message's items run past its data";
            return false;
        }
        const std::uint8_t id = data[i];
        const std::size_t length = data[i + 1] << 8 | data[i + 2];
        if (i + 3 + length > data.size()) {
            reason = "the smart message's items run past its data";
            return false;
        }
        const auto item = data.subspan(i + 3, length);
        if (id == SM30_PICTURE) {
            if (!take_bitmap(item, PICTURE_WIDTH, PICTURE_HEIGHT, sms.picture)) {
                reason = "the picture in the picture message is not 72 x 28";
                return false;
            }
            has_picture = true;
        } else if (id == SM30_LATIN1_TEXT) {
            for (auto c : item) append_utf8(sms.text, c);
        } else if (id == SM30_UCS2_TEXT) {
            for (std::size_t k = 0; k + 1 < item.size(); k += 2) append_utf8(sms.text, item[k] << 8 | item[k + 1]);
        }
        i += 3 + length;
    }
    if (!has_picture) {
        reason = "the smart message holds no picture";
        return false;
    }
    sms.kind = SmsKind::picture_message;
    return true;
}

std::string utc_time(std::time_t when)
{
    std::tm tm{};
    gmtime_r(&when, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

// The kinds of logo go by the words the rest of the program knows them by.
std::string kind_name(SmsKind kind)
{
    switch (kind) {
    case SmsKind::operator_logo: return std::string(logo::kind_info(logo::Kind::operator_logo).word);
    case SmsKind::caller_logo: return std::string(logo::kind_info(logo::Kind::caller_logo).word);
    case SmsKind::picture_message: return std::string(logo::kind_info(logo::Kind::picture_message).word);
    case SmsKind::data: return "data";
    case SmsKind::text: break;
    }
    return "text";
}

}  // namespace

bool decode_smart_message(SubmittedSms& sms, std::string& reason)
{
    std::span<const std::uint8_t> data = sms.user_data;
    switch (sms.port) {
    case OPERATOR_LOGO_PORT: {
        if (data.size() >= 3) sms.network_code = decode_network_code(data);
        data = data.subspan(std::min<std::size_t>(3, data.size()));
        if (!data.empty() && data[0] == 0x0a) data = data.subspan(1);  // older senders put a line feed here
        if (sms.network_code.empty() || !take_bitmap(data, logo::WIDTH, logo::HEIGHT, sms.picture)) {
            reason = "the operator logo in the SMS is malformed";
            return false;
        }
        sms.kind = SmsKind::operator_logo;
        break;
    }
    case CALLER_LOGO_PORT:
        if (!take_bitmap(data, logo::WIDTH, logo::HEIGHT, sms.picture)) {
            reason = "the caller logo in the SMS is malformed";
            return false;
        }
        sms.kind = SmsKind::caller_logo;
        break;
    case MULTIPART_PORT:
        if (!decode_picture_message(data, sms, reason)) return false;
        break;
    default:
        return true;
    }
    sms.user_data.clear();
    return true;
}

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
        read_header(header, sms);
    }

    if (coding == Coding::SEVEN_BIT && header.empty()) {
        sms.text = unpack_septets(data, udl);
        return sms;
    }
    sms.kind = SmsKind::data;
    const auto body = data.subspan(header.empty() ? 0 : header.size() + 1);
    sms.user_data.assign(body.begin(), body.end());
    // A smart message in one part is read at once; one in several once all have come.
    if (coding == Coding::EIGHT_BIT && sms.port != 0 && sms.parts <= 1 && !decode_smart_message(sms, reason))
        return std::nullopt;
    return sms;
}

std::string outbox_record(const SubmittedSms& sms, std::time_t when)
{
    std::string out = "time: " + utc_time(when) + "\nkind: " + kind_name(sms.kind) + "\nnumber: " + sms.number + "\n";
    switch (sms.kind) {
    case SmsKind::operator_logo:
        out += "network: " + sms.network_code + "\nlogo:\n" + logo::text_picture(sms.picture);
        break;
    case SmsKind::caller_logo:
        out += "logo:\n" + logo::text_picture(sms.picture);
        break;
    case SmsKind::picture_message:
        out += "text: " + sms.text + "\npicture:\n" + logo::text_picture(sms.picture);
        break;
    case SmsKind::data:
        out += "data: " + hex(sms.user_data) + "\n";
        break;
    case SmsKind::text:
        out += "text: " + sms.text + "\n";
        break;
    }
    return out + "\n";
}

}  // namespace virtual_phone
