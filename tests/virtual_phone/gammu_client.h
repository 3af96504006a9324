// A small client on libgammu, as the editor's phone link uses it, to drive the
// virtual phone through the real library.
#pragma once

#include <gammu.h>

#include <string>

struct PhoneLogoData {
    std::string network_code;
    std::string bits;  // 1008 '0'/'1'
};

class GammuClient {
public:
    // `reply_num`: how often libgammu sends a request that got no answer.
    explicit GammuClient(const std::string& device, int reply_num = 3);
    ~GammuClient();
    GammuClient(const GammuClient&) = delete;
    GammuClient& operator=(const GammuClient&) = delete;

    GSM_Error connect();
    std::string model();         // "3310"
    std::string product_type();  // "NHM-5"
    GSM_Error network_code(std::string& code);
    // libgammu 1.42 clears the network code of a logo it reads: only the bits come back.
    GSM_Error read_logo(PhoneLogoData& logo);
    GSM_Error write_logo(const PhoneLogoData& logo);
    // Sends the logo as an operator logo SMS; `report` is the send report's status
    // (0: sent), or -1 when none came within a few seconds.
    GSM_Error send_logo(const std::string& number, const PhoneLogoData& logo, int& report);

    // Any logo: the caller sets Type and Location.
    GSM_Error read_bitmap(GSM_Bitmap& bitmap);
    GSM_Error write_bitmap(GSM_Bitmap& bitmap);
    // Sends `bitmap` as the smart message `id` in as many parts as it takes; `report`
    // as for send_logo, of the last part sent.
    GSM_Error send_bitmap(const std::string& number, EncodeMultiPartSMSID id, const GSM_Bitmap& bitmap,
                          int& report, bool unicode = false);

private:
    GSM_StateMachine* machine_;
    bool connected_ = false;
    int reply_num_;
};
