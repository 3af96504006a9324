#include "virtual_phone/phone.h"

#include "virtual_phone/codes.h"
#include "virtual_phone/sms.h"

#include <ctime>
#include <exception>

namespace virtual_phone {

namespace {

// Message types of the requests and of their replies.
constexpr std::uint8_t SMS_TYPE = 0x02;
constexpr std::uint8_t SETTINGS_TYPE = 0x05;
constexpr std::uint8_t NETWORK_TYPE = 0x0a;
constexpr std::uint8_t IDENTIFY_TYPE = 0xd1;
constexpr std::uint8_t IDENTIFY_REPLY_TYPE = 0xd2;
constexpr std::uint8_t SERVICE_TYPE = 0x40;

// Every reply begins with this header; the request's own header is 00 01 00.
const fbus::Bytes REPLY_HEADER = {0x01, 0x08, 0x00};

const char* const IMEI = "350001234567897";
const char* const SMS_CENTRE = "+420602909909";
const char* const SMS_CENTRE_NAME = "SMS centre";
// Network refusal: "short message transfer rejected".
constexpr std::uint8_t REFUSED_CAUSE = 0x15;
// What a network answers for a destination that is no number it knows: "unassigned
// (unallocated) number".
constexpr std::uint8_t UNASSIGNED_NUMBER_CAUSE = 0x01;
// What the phone itself could not send: "protocol error, unspecified".
constexpr std::uint8_t NOT_SENT_CAUSE = 0x6f;

Reply reply(std::uint8_t type, std::uint8_t code, const fbus::Bytes& body = {})
{
    Reply r{type, REPLY_HEADER};
    r.payload.push_back(code);
    r.payload.insert(r.payload.end(), body.begin(), body.end());
    return r;
}

Answer unanswered(const std::string& why) { return {{}, why}; }

Answer sms_not_sent(const std::string& why)
{
    return {{reply(SMS_TYPE, 0x03, {0x00, 0x00, NOT_SENT_CAUSE})}, "SMS not sent: " + why};
}

std::string describe(std::uint8_t type, const fbus::Bytes& request)
{
    return "left unanswered: message type 0x" + hex(std::span(&type, 1)) + " " +
        hex(std::span(request).first(std::min<std::size_t>(request.size(), 8))) +
        (request.size() > 8 ? "..." : "");
}

}  // namespace

Answer Phone::answer(std::uint8_t type, const fbus::Bytes& request)
{
    if (request.size() < 4) return unanswered(describe(type, request));
    Answer a;
    switch (type) {
    case IDENTIFY_TYPE: a = identification(request); break;
    case SERVICE_TYPE: a = service(request); break;
    case SETTINGS_TYPE: a = settings(request); break;
    case NETWORK_TYPE: a = network_info(request); break;
    case SMS_TYPE: a = messaging(request); break;
    default: break;
    }
    if (a.replies.empty() && a.note.empty()) a.note = describe(type, request);
    return a;
}

Answer Phone::identification(const fbus::Bytes& request)
{
    if (request[3] != 0x03) return {};
    // Firmware version, date and product type, one to a line.
    const std::string text = "V 06.39\n26-03-02\nNHM-5\n(c) NMP.";
    Reply r{IDENTIFY_REPLY_TYPE, {0x01, 0x00, 0x00, 0x03}};
    r.payload.insert(r.payload.end(), text.begin(), text.end());
    return {{r}, {}};
}

Answer Phone::service(const fbus::Bytes& request)
{
    // Service requests have a two-byte header: 00 01, code, argument.
    const std::uint8_t code = request[2], argument = request[3];
    const auto text = [&](std::uint8_t at, const std::string& value) {
        Reply r{SERVICE_TYPE, {0x01, 0x08, code, argument}};
        r.payload.resize(at, 0x00);
        r.payload.insert(r.payload.end(), value.begin(), value.end());
        r.payload.push_back(0x00);
        return Answer{{r}, {}};
    };
    const auto bytes = [&](std::size_t count) {
        Reply r{SERVICE_TYPE, {0x01, 0x08, code, argument}};
        r.payload.resize(4 + count, 0x00);
        return Answer{{r}, {}};
    };
    // What `gammu identify` asks of a DCT3 phone; the values are a plain 3310's.
    switch (code) {
    case 0x64: {  // service commands on or off; the answer carries a session byte
        auto a = bytes(2);
        a.replies[0].payload[5] = 0x5f;
        return a;
    }
    case 0x66:
        return text(4, IMEI);
    case 0x8a:  // SIM lock: all four locks open
        return bytes(21);
    case 0xb4: {  // mobile station id, answered as 0xb5
        auto a = bytes(14);
        a.replies[0].payload[2] = 0xb5;
        return a;
    }
    case 0xc8:
        if (argument == 0x02) return text(5, "7E2B");  // software checksum
        if (argument == 0x05) return text(5, "0800");  // hardware
        if (argument == 0x09) return text(5, "5");     // DSP ROM
        if (argument == 0x12) return text(5, "E");     // PPM
        return {};
    case 0xca:
        return argument == 0x01 ? text(5, "0560291") : Answer{};
    case 0xcc:
        if (argument == 0x01) return text(5, IMEI);       // as made
        if (argument == 0x02) return text(5, "03/2002");  // month made
        return {};
    default:
        return {};
    }
}

Answer Phone::settings(const fbus::Bytes& request)
{
    switch (request[3]) {
    case 0x13:  // a profile feature; asked while connecting for the phone's language
        if (request.size() < 7) return {};
        return {{reply(SETTINGS_TYPE, 0x14, {0x01, request[5], request[6], 0x00})}, {}};
    case 0x33: {  // read the operator logo
        if (request.size() < 5) return {};
        const auto& logo = state_.logo();
        fbus::Bytes body{request[4]};
        const auto code = encode_network_code(logo.network_code);
        body.insert(body.end(), code.begin(), code.end());
        body.insert(body.end(), {0x00, 0x82, 0x00, 72, 14, 0x01});
        const auto bitmap = encode_bitmap(logo.bits);
        body.insert(body.end(), bitmap.begin(), bitmap.end());
        return {{reply(SETTINGS_TYPE, 0x34, body)}, "operator logo read"};
    }
    case 0x30: {  // store the operator logo
        // 30, location, network code, size, bitmap header, bitmap.
        constexpr std::size_t BITMAP_AT = 14;
        if (request.size() < BITMAP_AT + BITMAP_BYTES || request[11] != 72 || request[12] != 14)
            return {{reply(SETTINGS_TYPE, 0x32, {0x00})}, "refused a malformed operator logo"};
        if (request[4] != 0x01)
            return {{reply(SETTINGS_TYPE, 0x32, {0x7d})}, "refused an operator logo for location " +
                        std::to_string(request[4])};
        const auto code = decode_network_code(std::span(request).subspan(5, 3));
        if (code.empty())
            return {{reply(SETTINGS_TYPE, 0x32, {0x00})}, "refused an operator logo without a network code"};
        try {
            state_.store_logo({code, decode_bitmap(std::span(request).subspan(BITMAP_AT, BITMAP_BYTES))});
        } catch (const std::exception& e) {
            return {{reply(SETTINGS_TYPE, 0x32, {0x00})}, std::string("could not store the logo: ") + e.what()};
        }
        return {{reply(SETTINGS_TYPE, 0x31)}, "operator logo stored for " + code};
    }
    default:
        return {};
    }
}

Answer Phone::network_info(const fbus::Bytes& request)
{
    if (request[3] != 0x70) return {};
    // Four unused bytes, home network, automatic selection, cell and area, network
    // code, and the network's name (none: the phone shows its logo).
    fbus::Bytes body{0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x12, 0x34, 0x00, 0x56};
    const auto code = encode_network_code(state_.network_code());
    body.insert(body.end(), code.begin(), code.end());
    body.insert(body.end(), {0x00, 0x00});
    return {{reply(NETWORK_TYPE, 0x71, body)}, {}};
}

Answer Phone::messaging(const fbus::Bytes& request)
{
    switch (request[3]) {
    case 0x01:
        return send_sms(request);
    case 0x33: {  // the SMS centre
        if (request.size() < 6) return {};
        if (request[5] != 0x01) return {{reply(SMS_TYPE, 0x35, {request[5]})}, {}};
        // Location, format, validity, default recipient (none), the centre's
        // number, its name.
        fbus::Bytes body(29, 0x00);
        body[0] = request[4];
        body[1] = request[5];
        body[4] = 0xff;  // validity: as long as the centre allows
        const auto number = encode_number(SMS_CENTRE, false);
        std::copy(number.begin(), number.end(), body.begin() + 17);
        body.insert(body.end(), SMS_CENTRE_NAME, SMS_CENTRE_NAME + std::char_traits<char>::length(SMS_CENTRE_NAME));
        body.push_back(0x00);
        return {{reply(SMS_TYPE, 0x34, body)}, {}};
    }
    case 0x20:  // cell broadcasts on or off
        return {{reply(SMS_TYPE, 0x21)}, {}};
    default:
        return {};
    }
}

Answer Phone::send_sms(const fbus::Bytes& request)
{
    // 01, 02, 00, then the submit frame.
    std::string reason;
    const auto sms = request.size() > 6 ? decode_submit(std::span(request).subspan(6), reason) : std::nullopt;
    if (!sms) {
        if (reason.empty()) reason = "an empty SMS frame";
        return sms_not_sent(reason);
    }
    if (!sms->dialable)
        return {{reply(SMS_TYPE, 0x03, {0x00, 0x00, UNASSIGNED_NUMBER_CAUSE})},
                "SMS to " + sms->number + " refused by the network: no such number"};
    if (refuse_sms_)
        return {{reply(SMS_TYPE, 0x03, {0x00, 0x00, REFUSED_CAUSE})}, "SMS to " + sms->number + " refused by the network"};
    try {
        state_.add_to_outbox(outbox_record(*sms, std::time(nullptr)));
    } catch (const std::exception& e) {
        return sms_not_sent(e.what());
    }
    ++message_reference_;
    return {{reply(SMS_TYPE, 0x02, {0x00, message_reference_})},
            "SMS sent to " + sms->number + (sms->is_logo ? ", an operator logo for " + sms->network_code : "")};
}

}  // namespace virtual_phone
