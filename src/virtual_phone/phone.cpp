#include "virtual_phone/phone.h"

#include "virtual_phone/codes.h"
#include "virtual_phone/sms.h"

#include <ctime>
#include <exception>

namespace virtual_phone {

namespace {

// Message types of the requests and of their replies.
constexpr std::uint8_t SMS_TYPE = 0x02;
constexpr std::uint8_t PHONEBOOK_TYPE = 0x03;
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

// Bitmap header of a logo in a frame: info field, width, height, depth.
fbus::Bytes bitmap_header(const logo::Bitmap& picture)
{
    return {0x00, static_cast<std::uint8_t>(picture.width()), static_cast<std::uint8_t>(picture.height()), 0x01};
}

std::string describe(std::uint8_t type, const fbus::Bytes& request)
{
    return "left unanswered: message type 0x" + hex(std::span(&type, 1)) + " " +
        hex(std::span(request).first(std::min<std::size_t>(request.size(), 8))) +
        (request.size() > 8 ? "..." : "");
}

const PhoneModel MODELS[] = {
    {"3310", "NHM-5", "V 06.39", "26-03-02"},
    {"8210", "NSM-3", "V 05.31", "11-09-01"},
};

}  // namespace

const PhoneModel* find_model(std::string_view name)
{
    for (const auto& m : MODELS)
        if (name == m.name) return &m;
    return nullptr;
}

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
    case PHONEBOOK_TYPE: a = phonebook(request); break;
    default: break;
    }
    if (a.replies.empty() && a.note.empty()) a.note = describe(type, request);
    return a;
}

Answer Phone::identification(const fbus::Bytes& request)
{
    if (request[3] != 0x03) return {};
    // Firmware version, date and product type, one to a line.
    const std::string text = std::string(model_.firmware) + "\n" + model_.date + "\n" + model_.product + "\n(c) NMP.";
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
    case 0x10:  // set a profile feature; before a startup logo, whether it or an animation is shown
        if (request.size() < 8) return {};
        return {{reply(SETTINGS_TYPE, 0x11)},
                request[6] != 0x29 ? std::string()
                : request[7] == 0  ? std::string("the startup logo is shown at switch-on")
                                   : "startup animation " + std::to_string(request[7]) + " is shown at switch-on"};
    case 0x13:  // a profile feature; asked while connecting for the phone's language
        if (request.size() < 7) return {};
        return {{reply(SETTINGS_TYPE, 0x14, {0x01, request[5], request[6], 0x00})}, {}};
    case 0x16:
    case 0x18:
        return startup(request);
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

Answer Phone::startup(const fbus::Bytes& request)
{
    if (request[3] == 0x16) {
        // Three blocks: the startup logo (height, width, columns of eight rows), the
        // welcome note and the dealer's note, both empty.
        const logo::Bitmap& logo = state_.startup_logo();
        fbus::Bytes body{0x03, 0x01, static_cast<std::uint8_t>(logo.height()), static_cast<std::uint8_t>(logo.width())};
        const auto columns = pack_columns(logo);
        body.insert(body.end(), columns.begin(), columns.end());
        body.insert(body.end(), {0x02, 0x00, 0x03, 0x00});
        return {{reply(SETTINGS_TYPE, 0x17, body)}, "startup logo read"};
    }
    // 18, the count of blocks, then blocks: 01 and a logo, 02 or 03 and a note.
    if (request.size() < 5) return {};
    std::optional<logo::Bitmap> logo;
    for (std::size_t at = 5, blocks = 0; blocks < request[4]; ++blocks) {
        if (at + 2 > request.size()) return unanswered("left unanswered: a startup frame cut short");
        if (request[at] == 0x01) {
            const int height = request[at + 1], width = at + 2 < request.size() ? request[at + 2] : 0;
            const std::size_t bytes = column_bytes(width, height);
            if (height != STARTUP_HEIGHT || width != STARTUP_WIDTH || at + 3 + bytes > request.size())
                return unanswered("left unanswered: a startup logo of " + std::to_string(width) + " x " +
                                  std::to_string(height) + " pixels, not 84 x 48");
            logo = unpack_columns(std::span(request).subspan(at + 3, bytes), width, height);
            at += 3 + bytes;
        } else if (request[at] == 0x02 || request[at] == 0x03) {
            at += 2u + request[at + 1];
        } else {
            return unanswered("left unanswered: a startup block of type " + std::to_string(request[at]));
        }
    }
    if (!logo) return {{reply(SETTINGS_TYPE, 0x19)}, "startup note ignored"};
    try {
        state_.store_startup_logo(*logo);
    } catch (const std::exception& e) {
        return unanswered(std::string("could not store the startup logo: ") + e.what());
    }
    return {{reply(SETTINGS_TYPE, 0x19)}, "startup logo stored"};
}

Answer Phone::phonebook(const fbus::Bytes& request)
{
    if (request[3] != 0x10 && request[3] != 0x13) return {};
    if (request.size() < 5) return {};
    const int group = request[4] + 1;
    const bool reading = request[3] == 0x10;
    if (group > CALLER_GROUPS)
        return {{reply(PHONEBOOK_TYPE, reading ? 0x12 : 0x15)}, "no caller group " + std::to_string(group)};
    if (reading) {
        // Location, name, ringtone, whether the logo is shown, the size of what follows,
        // the bitmap header and the logo.
        const CallerGroup& caller = state_.caller_group(group);
        const std::string name = caller.name.substr(0, 0xff);
        fbus::Bytes body{request[4], static_cast<std::uint8_t>(name.size())};
        body.insert(body.end(), name.begin(), name.end());
        const auto rows = pack_rows(caller.logo);
        body.insert(body.end(), {static_cast<std::uint8_t>(caller.ringtone), static_cast<std::uint8_t>(caller.logo_shown),
                                 0x00, static_cast<std::uint8_t>(rows.size() + 4)});
        const auto header = bitmap_header(caller.logo);
        body.insert(body.end(), header.begin(), header.end());
        body.insert(body.end(), rows.begin(), rows.end());
        return {{reply(PHONEBOOK_TYPE, 0x11, body)}, "caller group " + std::to_string(group) + " read"};
    }
    // 13, location, name, ringtone, shown, size, bitmap header, logo: as it is read.
    const std::size_t name_at = 6, name_size = request.size() > 5 ? request[5] : 0;
    const std::size_t bitmap_at = name_at + name_size + 4;
    CallerGroup caller;
    if (request.size() < bitmap_at + 4 + row_bytes(CALLER_WIDTH, CALLER_HEIGHT) || request[bitmap_at + 1] != CALLER_WIDTH ||
        request[bitmap_at + 2] != CALLER_HEIGHT)
        return {{reply(PHONEBOOK_TYPE, 0x15)}, "refused a malformed caller group"};
    caller.name.assign(request.begin() + name_at, request.begin() + static_cast<std::ptrdiff_t>(name_at + name_size));
    caller.ringtone = request[name_at + name_size];
    caller.logo_shown = request[name_at + name_size + 1] == 0x01;
    caller.logo = unpack_rows(std::span(request).subspan(bitmap_at + 4, row_bytes(CALLER_WIDTH, CALLER_HEIGHT)),
                              CALLER_WIDTH, CALLER_HEIGHT);
    try {
        state_.store_caller_group(group, caller);
    } catch (const std::exception& e) {
        return {{reply(PHONEBOOK_TYPE, 0x15)}, std::string("could not store the caller group: ") + e.what()};
    }
    return {{reply(PHONEBOOK_TYPE, 0x14)}, "caller group " + std::to_string(group) + " stored"};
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
    const auto whole = join_parts(*sms);
    std::string note = "SMS sent to " + sms->number;
    if (!whole) {
        note += ", part " + std::to_string(sms->part) + " of " + std::to_string(sms->parts);
    } else {
        try {
            state_.add_to_outbox(outbox_record(*whole, std::time(nullptr)));
        } catch (const std::exception& e) {
            return sms_not_sent(e.what());
        }
        if (whole->kind == SmsKind::operator_logo) note += ", an operator logo for " + whole->network_code;
        if (whole->kind == SmsKind::caller_logo) note += ", a caller logo";
        if (whole->kind == SmsKind::picture_message) note += ", a picture message";
    }
    ++message_reference_;
    return {{reply(SMS_TYPE, 0x02, {0x00, message_reference_})}, note};
}

std::optional<SubmittedSms> Phone::join_parts(SubmittedSms part)
{
    if (part.parts <= 1 || part.port == 0 || part.part == 0 || part.part > part.parts) return part;
    auto& parts = parts_[{part.number, part.reference, part.parts}];
    const unsigned count = part.parts;
    parts[part.part] = std::move(part);
    for (unsigned n = 1; n <= count; ++n)
        if (!parts.contains(n)) return std::nullopt;
    SubmittedSms whole = parts.begin()->second;
    whole.user_data.clear();
    for (const auto& [n, p] : parts) whole.user_data.insert(whole.user_data.end(), p.user_data.begin(), p.user_data.end());
    whole.parts = 0;
    parts_.erase({whole.number, whole.reference, count});
    std::string reason;
    if (!decode_smart_message(whole, reason)) whole.kind = SmsKind::data;
    return whole;
}

}  // namespace virtual_phone
