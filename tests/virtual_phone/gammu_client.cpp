/*
 * Drives a phone through the Gammu library over an fbus connection on a given device. It reads,
 * writes and sends by SMS a 72 x 14 operator logo held as a string of '0'/'1' pixels plus a
 * network code. The constructor only configures a state machine; connect() must succeed before the
 * other calls can reach the phone. The destructor closes the connection only if one was made, then
 * frees the machine. write_logo and send_logo share fill_bitmap to turn the pixel string into a
 * Gammu bitmap.
 */
#include "gammu_client.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void fill_bitmap(GSM_Bitmap& bitmap, const PhoneLogoData& logo)
{
    // Zeroing first keeps the network code terminated, because strncpy copies at most its size
    // minus one characters.
    std::memset(&bitmap, 0, sizeof bitmap);
    bitmap.Type = GSM_OperatorLogo;
    bitmap.Location = 1;
    bitmap.BitmapWidth = 72;
    bitmap.BitmapHeight = 14;
    GSM_ClearBitmap(&bitmap);
    std::strncpy(bitmap.NetworkCode, logo.network_code.c_str(), sizeof bitmap.NetworkCode - 1);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 72; ++x)
            if (logo.bits.at(static_cast<std::size_t>(y * 72 + x)) == '1') GSM_SetPointBitmap(&bitmap, x, y);
}

// The send-status callback stores the status in the int that send_bitmap registered as its user
// data.
void sms_status(GSM_StateMachine*, int status, int, void* report)
{
    *static_cast<int*>(report) = status;
}

}  // namespace

GammuClient::GammuClient(const std::string& device, int reply_num)
    : machine_(GSM_AllocStateMachine()), reply_num_(reply_num)
{
    // Only the first config slot is filled, and GSM_SetConfigNum(1) tells the machine there is
    // one.
    GSM_Config* config = GSM_GetConfig(machine_, 0);
    // The state machine frees these when it is freed.
    config->Device = strdup(device.c_str());
    config->Connection = strdup("fbus");
    config->Model[0] = '\0';
    config->DebugFile = nullptr;
    config->DebugLevel[0] = '\0';
    config->UseGlobalDebugFile = TRUE;
    config->LockDevice = FALSE;
    config->StartInfo = FALSE;
    config->SyncTime = FALSE;
    GSM_SetConfigNum(machine_, 1);
}

GammuClient::~GammuClient()
{
    // The connection is terminated only if connect succeeded.
    if (connected_) GSM_TerminateConnection(machine_);
    GSM_FreeStateMachine(machine_);
}

GSM_Error GammuClient::connect()
{
    const GSM_Error error = GSM_InitConnection(machine_, reply_num_);
    // connected_ records success so that the destructor knows whether to terminate.
    connected_ = error == ERR_NONE;
    return error;
}

std::string GammuClient::model()
{
    char model[GSM_MAX_MODEL_LENGTH + 1] = {};
    // GSM_GetModel is called first and its error is ignored. The name returned is the model field
    // of GSM_GetModelInfo, not the string written into the local buffer.
    GSM_GetModel(machine_, model);
    return GSM_GetModelInfo(machine_)->model;
}

std::string GammuClient::product_type()
{
    char model[GSM_MAX_MODEL_LENGTH + 1] = {};
    GSM_GetModel(machine_, model);
    // Returns the string GSM_GetModel wrote, or an empty string if it wrote nothing into the
    // zeroed buffer.
    return model;
}

GSM_Error GammuClient::network_code(std::string& code)
{
    GSM_NetworkInfo info{};
    const GSM_Error error = GSM_GetNetworkInfo(machine_, &info);
    // The code is copied even when the call fails; in that case it comes from the zero-initialised
    // info.
    code = info.NetworkCode;
    return error;
}

GSM_Error GammuClient::read_logo(PhoneLogoData& logo)
{
    GSM_Bitmap bitmap{};
    bitmap.Type = GSM_OperatorLogo;
    bitmap.Location = 1;
    const GSM_Error error = GSM_GetBitmap(machine_, &bitmap);
    if (error != ERR_NONE) return error;
    logo.network_code = bitmap.NetworkCode;
    // The result is always 72 x 14 characters. Pixels past the phone bitmap's own width or height
    // stay '0', and any beyond 72 x 14 are dropped.
    logo.bits.assign(72 * 14, '0');
    for (int y = 0; y < 14 && y < static_cast<int>(bitmap.BitmapHeight); ++y)
        for (int x = 0; x < 72 && x < static_cast<int>(bitmap.BitmapWidth); ++x)
            if (GSM_IsPointBitmap(&bitmap, x, y)) logo.bits[static_cast<std::size_t>(y * 72 + x)] = '1';
    return error;
}

GSM_Error GammuClient::write_logo(const PhoneLogoData& logo)
{
    GSM_Bitmap bitmap;
    fill_bitmap(bitmap, logo);
    return GSM_SetBitmap(machine_, &bitmap);
}

GSM_Error GammuClient::send_logo(const std::string& number, const PhoneLogoData& logo, int& report)
{
    GSM_Bitmap bitmap;
    fill_bitmap(bitmap, logo);
    return send_bitmap(number, SMS_NokiaOperatorLogo, bitmap, report);
}

GSM_Error GammuClient::read_bitmap(GSM_Bitmap& bitmap) { return GSM_GetBitmap(machine_, &bitmap); }

GSM_Error GammuClient::write_bitmap(GSM_Bitmap& bitmap) { return GSM_SetBitmap(machine_, &bitmap); }

GSM_Error GammuClient::send_bitmap(const std::string& number, EncodeMultiPartSMSID id, const GSM_Bitmap& bitmap,
                                   int& report, bool unicode)
{
    // The bitmap is copied into a one-entry multi-bitmap that the encoding info points to.
    auto bitmaps = std::make_unique<GSM_MultiBitmap>();
    bitmaps->Number = 1;
    bitmaps->Bitmap[0] = bitmap;
    GSM_MultiPartSMSInfo info;
    GSM_ClearMultiPartSMSInfo(&info);
    info.EntriesNum = 1;
    info.Entries[0].ID = id;
    info.Entries[0].Bitmap = bitmaps.get();
    info.UnicodeCoding = unicode ? TRUE : FALSE;
    auto parts = std::make_unique<GSM_MultiSMSMessage>();
    // Encoding produces one or more SMS parts, which are sent in order below.
    GSM_Error error = GSM_EncodeMultiPartSMS(GSM_GetDebug(machine_), &info, parts.get());
    if (error != ERR_NONE) return error;

    GSM_SetSendSMSStatusCallback(machine_, sms_status, &report);
    for (int i = 0; i < parts->Number; ++i) {
        // -1 means that no status has arrived yet for this part.
        report = -1;
        GSM_SMSMessage& sms = parts->SMS[i];
        sms.SMSC.Location = 1;
        sms.PDU = SMS_Submit;
        EncodeUnicode(sms.Number, number.c_str(), number.size());
        error = GSM_SendSMS(machine_, &sms);
        if (error != ERR_NONE) return error;
        // The device is read for up to 5 seconds, until the callback stores a status.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (report == -1 && std::chrono::steady_clock::now() < deadline) GSM_ReadDevice(machine_, TRUE);
        // A non-zero status, or -1 still there after the wait, stops the remaining parts. The
        // function still returns ERR_NONE, so the outcome is left in report.
        if (report != 0) break;
    }
    return ERR_NONE;
}
