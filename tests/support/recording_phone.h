// A phone link that writes down every call made of it, answers from a phone logo of
// its own (of any kind) and throws PhoneLinkError at the n-th call of any member.
#pragma once

#include "model/logo.h"
#include "phone/link/phone_link.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct RecordedPhone {
    // The phone.
    bool connected = false;
    std::string net_code = "230 02";
    std::int16_t width = logo::WIDTH;
    std::int16_t height = logo::HEIGHT;
    // What Pixel answers, '1' dark, row by row in rows as wide as the logo but at least 72.
    std::string phone_bits = std::string(logo::PIXELS, '0');
    std::string group_name;  // what GroupName answers
    std::int16_t send_failed = 0;

    // Throw at the `fail_at`-th call of `fail_call` ("Connect", "Fetch", "Pixel", ...),
    // counting from 1. A failure that drops the link leaves Connected false.
    std::string fail_call;
    int fail_at = 0;
    bool failure_drops_link = true;
    // Runs inside Connect, as the window's events would while the phone answers.
    std::function<void()> during_connect;

    // What was asked: one entry per call with its arguments, and the pixel calls'
    // positions in order. SetPixel's values land in `stored_values`, placed as in phone_bits.
    std::vector<std::string> calls;
    std::vector<std::pair<int, int>> pixel_positions;
    std::vector<int> stored_values = std::vector<int>(logo::PIXELS, -1);
    std::map<std::string, int> counts;

    std::size_t at(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(std::max<int>(width, logo::WIDTH)) +
               static_cast<std::size_t>(x);
    }

    // The calls with runs of one call folded: "Pixel x1008".
    std::vector<std::string> summary() const
    {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < calls.size();) {
            std::size_t j = i;
            while (j < calls.size() && calls[j] == calls[i])
                ++j;
            out.push_back(j - i == 1 ? calls[i] : calls[i] + " x" + std::to_string(j - i));
            i = j;
        }
        return out;
    }

    void call(const std::string& name, const std::string& args = {})
    {
        calls.push_back(args.empty() ? name : name + " " + args);
        if (++counts[name] == fail_at && name == fail_call) {
            if (failure_drops_link)
                connected = false;
            throw PhoneLinkError("injected failure at " + name + " #" + std::to_string(fail_at));
        }
    }
};

class RecordingPhoneLink final : public PhoneLink, private PhoneLogo {
public:
    explicit RecordingPhoneLink(RecordedPhone& phone) : phone_(phone) {}

    bool Connected() override
    {
        phone_.call("Connected");
        return phone_.connected;
    }
    void Connect(const std::string& port) override
    {
        phone_.call("Connect", port);
        if (phone_.during_connect)
            phone_.during_connect();
        phone_.connected = true;
    }
    void Disconnect() override
    {
        phone_.call("Disconnect");
        phone_.connected = false;
    }
    std::string NetCode() override
    {
        phone_.call("NetCode");
        return phone_.net_code;
    }
    PhoneLogo& Logo() override { return *this; }

private:
    std::int16_t SendFailed() override
    {
        phone_.call("SendFailed");
        return phone_.send_failed;
    }
    void Store() override { phone_.call("Store"); }
    void Fetch(std::int32_t kind, bool flag) override
    {
        phone_.call("Fetch", std::to_string(kind) + (flag ? " true" : " false"));
    }
    std::int16_t Pixel(std::int16_t x, std::int16_t y) override
    {
        phone_.pixel_positions.emplace_back(x, y);
        phone_.call("Pixel");
        const std::size_t at = phone_.at(x, y);
        return at < phone_.phone_bits.size() && phone_.phone_bits[at] == '1' ? 0 : 1;
    }
    void SetPixel(std::int16_t x, std::int16_t y, std::int16_t value) override
    {
        phone_.pixel_positions.emplace_back(x, y);
        phone_.call("SetPixel");
        const std::size_t at = phone_.at(x, y);
        if (at >= phone_.stored_values.size())
            phone_.stored_values.resize(at + 1, -1);
        phone_.stored_values[at] = value;
    }
    void SetKind(std::int32_t kind) override { phone_.call("SetKind", std::to_string(kind)); }
    void SetNetCode(const std::string& code) override { phone_.call("SetNetCode", code); }
    std::int16_t LogoWidth() override
    {
        phone_.call("LogoWidth");
        return phone_.width;
    }
    std::int16_t LogoHeight() override
    {
        phone_.call("LogoHeight");
        return phone_.height;
    }
    void SendSms(const std::string& number) override { phone_.call("SendSms", number); }
    void SetGroup(std::int16_t group) override { phone_.call("SetGroup", std::to_string(group)); }
    std::string GroupName() override
    {
        phone_.call("GroupName");
        return phone_.group_name;
    }
    void SetGroupName(const std::string& name) override { phone_.call("SetGroupName", name); }
    void SetText(const std::string& text) override { phone_.call("SetText", text); }

    RecordedPhone& phone_;
};
