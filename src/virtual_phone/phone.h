// The phone's side of each conversation the driver holds with a 3310-class phone:
// identification, the probes made while connecting, network information, the operator
// logo, the SMS centre and sending an SMS. What it does not know it leaves unanswered,
// as the phone itself does.
#pragma once

#include "virtual_phone/fbus.h"
#include "virtual_phone/phone_state.h"

#include <string>
#include <vector>

namespace virtual_phone {

struct Reply {
    std::uint8_t type = 0;
    fbus::Bytes payload;
};

struct Answer {
    std::vector<Reply> replies;
    std::string note;  // one line for the log, empty for routine requests
};

class Phone {
public:
    Phone(PhoneState& state, bool refuse_sms) : state_(state), refuse_sms_(refuse_sms) {}

    Answer answer(std::uint8_t type, const fbus::Bytes& request);

private:
    Answer identification(const fbus::Bytes& request);
    Answer service(const fbus::Bytes& request);
    Answer settings(const fbus::Bytes& request);
    Answer network_info(const fbus::Bytes& request);
    Answer messaging(const fbus::Bytes& request);
    Answer send_sms(const fbus::Bytes& request);

    PhoneState& state_;
    bool refuse_sms_;
    std::uint8_t message_reference_ = 0;
};

}  // namespace virtual_phone
