// What the phone keeps in its state folder: the network it is logged into, the operator
// logo with its network code, the startup logo, the five caller groups, and the outbox
// of every SMS sent. Each file is replaced whole, so a crash leaves the old version or
// the new one, never half of either.
#pragma once

#include "virtual_phone/picture.h"

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace virtual_phone {

inline constexpr const char* DEFAULT_NETWORK = "230 02";
inline constexpr int STARTUP_WIDTH = 84;
inline constexpr int STARTUP_HEIGHT = 48;
inline constexpr int CALLER_WIDTH = 72;
inline constexpr int CALLER_HEIGHT = 14;
inline constexpr int CALLER_GROUPS = 5;
// The ringtone number that means the phone's default ringtone.
inline constexpr int DEFAULT_RINGTONE = 16;

struct OperatorLogo {
    std::string network_code;
    std::string bits;  // 1008 '0'/'1', row by row
};

struct CallerGroup {
    std::string name;  // empty: the phone's own name for the group
    int ringtone = DEFAULT_RINGTONE;
    bool logo_shown = true;
    logo::Bitmap logo;  // 72 x 14

    bool operator==(const CallerGroup&) const = default;
};

class PhoneState {
public:
    // Loads the folder, creating it and its files where missing; a file that cannot be
    // read is replaced by the default and reported in `notes`.
    explicit PhoneState(std::filesystem::path folder);

    const std::filesystem::path& folder() const { return folder_; }
    const std::string& network_code() const { return network_code_; }
    const OperatorLogo& logo() const { return logo_; }
    const logo::Bitmap& startup_logo() const { return startup_logo_; }
    // Groups count from 1.
    const CallerGroup& caller_group(int group) const { return caller_groups_.at(static_cast<std::size_t>(group - 1)); }

    void set_network_code(const std::string& code);
    void store_logo(const OperatorLogo& logo);
    void store_startup_logo(const logo::Bitmap& logo);
    void store_caller_group(int group, const CallerGroup& caller);
    void add_to_outbox(const std::string& record);

    std::vector<std::string> take_notes() { return std::exchange(notes_, {}); }

private:
    std::filesystem::path folder_;
    std::string network_code_;
    OperatorLogo logo_;
    logo::Bitmap startup_logo_;
    std::array<CallerGroup, CALLER_GROUPS> caller_groups_;
    std::vector<std::string> notes_;
};

// The logos a new phone starts with.
OperatorLogo first_logo(const std::string& network_code);
logo::Bitmap first_startup_logo();
CallerGroup first_caller_group(int group);

// Replaces `path` with `text` through a temporary file and a rename; throws on failure.
void write_whole(const std::filesystem::path& path, const std::string& text);

// The folder used without --state: under $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path default_state_folder();

}  // namespace virtual_phone
