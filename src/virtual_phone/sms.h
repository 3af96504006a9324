// An SMS as the phone receives it for sending: the fixed-layout submit frame of the
// DCT3 phones, and the outbox record it becomes.
#pragma once

#include "virtual_phone/codes.h"

#include <ctime>
#include <optional>
#include <span>
#include <string>

namespace virtual_phone {

struct SubmittedSms {
    std::string number;
    bool dialable = false;  // a number a network can route to
    // Set when the message is an operator logo: port 5506 in its header.
    bool is_logo = false;
    std::string network_code;
    std::string bits;
    std::string text;  // a plain text message, seven-bit coded
    Bytes user_data;   // anything else
};

// `frame` starts with the SMS centre's field; nullopt, with the reason, when it is
// not a submit frame the phone could send.
std::optional<SubmittedSms> decode_submit(std::span<const std::uint8_t> frame, std::string& reason);

// The outbox entry: time, number, network code and the logo as 14 lines of 72
// characters, ended by a blank line.
std::string outbox_record(const SubmittedSms& sms, std::time_t when);

}  // namespace virtual_phone
