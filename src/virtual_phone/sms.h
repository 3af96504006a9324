// An SMS as the phone receives it for sending: the fixed-layout submit frame of the
// DCT3 phones, the smart messages it may carry (operator and caller logos, picture
// messages) and the outbox record it becomes.
#pragma once

#include "virtual_phone/codes.h"
#include "virtual_phone/picture.h"

#include <ctime>
#include <optional>
#include <span>
#include <string>

namespace virtual_phone {

enum class SmsKind { text, data, operator_logo, caller_logo, picture_message };

struct SubmittedSms {
    std::string number;
    bool dialable = false;  // a number a network can route to
    SmsKind kind = SmsKind::text;
    std::string network_code;  // an operator logo's
    logo::Bitmap picture;      // a logo's or a picture message's
    std::string text;          // a text message's or a picture message's, UTF-8
    Bytes user_data;           // data, or the data of one part of a longer message
    // Where a smart message's user data header addresses it; 0: nowhere.
    unsigned port = 0;
    // One part of a message sent in several: its reference, the count of parts and
    // its own number, from 1. A count of 0: a message of its own.
    unsigned reference = 0;
    unsigned parts = 0;
    unsigned part = 0;
};

// `frame` starts with the SMS centre's field; nullopt, with the reason, when it is
// not a submit frame the phone could send.
std::optional<SubmittedSms> decode_submit(std::span<const std::uint8_t> frame, std::string& reason);

// A message whose parts came one by one: `sms` holds the joined data of all its parts
// and becomes the message they make. False, with the reason, when they make no
// message the phone knows; the parts are then kept as data.
bool decode_smart_message(SubmittedSms& sms, std::string& reason);

// The outbox entry: time, kind, number, then the network code, the text and the
// picture as lines of '#' and '.' (or the text, or the data), ended by a blank line.
std::string outbox_record(const SubmittedSms& sms, std::time_t when);

}  // namespace virtual_phone
