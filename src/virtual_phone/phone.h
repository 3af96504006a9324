// The phone's side of each conversation the driver holds with a 3310-class phone:
// identification, the probes made while connecting, network information, the operator
// logo, the startup logo, the caller groups, the SMS centre and sending an SMS. What it
// does not know it leaves unanswered, as the phone itself does.
#pragma once

#include "virtual_phone/fbus.h"
#include "virtual_phone/phone_state.h"
#include "virtual_phone/sms.h"

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace virtual_phone {

// A model the phone can play: what it says when identified. The driver decides by
// the product type what it asks of the phone (a 3310 is never asked for its caller
// groups, an 8210 is).
struct PhoneModel {
    const char* name;
    const char* product;
    const char* firmware;
    const char* date;
};

const PhoneModel* find_model(std::string_view name);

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
    Phone(PhoneState& state, bool refuse_sms, const PhoneModel& model = *find_model("3310"))
        : state_(state), refuse_sms_(refuse_sms), model_(model)
    {
    }

    Answer answer(std::uint8_t type, const fbus::Bytes& request);

private:
    Answer identification(const fbus::Bytes& request);
    Answer service(const fbus::Bytes& request);
    Answer settings(const fbus::Bytes& request);
    Answer network_info(const fbus::Bytes& request);
    Answer phonebook(const fbus::Bytes& request);
    Answer startup(const fbus::Bytes& request);
    Answer messaging(const fbus::Bytes& request);
    Answer send_sms(const fbus::Bytes& request);
    // Keeps one part of a message sent in several; the whole message once every part came.
    std::optional<SubmittedSms> join_parts(SubmittedSms part);

    PhoneState& state_;
    bool refuse_sms_;
    const PhoneModel& model_;
    std::uint8_t message_reference_ = 0;
    // Parts of concatenated messages by recipient, reference and count, each by number.
    std::map<std::tuple<std::string, unsigned, unsigned>, std::map<unsigned, SubmittedSms>> parts_;
};

}  // namespace virtual_phone
