// What the phone keeps in its state folder: the network it is logged into, the operator
// logo with its network code, and the outbox of every SMS sent. Each file is replaced
// whole, so a crash leaves the old version or the new one, never half of either.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace virtual_phone {

inline constexpr const char* DEFAULT_NETWORK = "230 02";

struct OperatorLogo {
    std::string network_code;
    std::string bits;  // 1008 '0'/'1', row by row
};

class PhoneState {
public:
    // Loads the folder, creating it and its files where missing; a file that cannot be
    // read is replaced by the default and reported in `notes`.
    explicit PhoneState(std::filesystem::path folder);

    const std::filesystem::path& folder() const { return folder_; }
    const std::string& network_code() const { return network_code_; }
    const OperatorLogo& logo() const { return logo_; }

    void set_network_code(const std::string& code);
    void store_logo(const OperatorLogo& logo);
    void add_to_outbox(const std::string& record);

    std::vector<std::string> take_notes() { return std::exchange(notes_, {}); }

private:
    std::filesystem::path folder_;
    std::string network_code_;
    OperatorLogo logo_;
    std::vector<std::string> notes_;
};

// The logo a new phone starts with.
OperatorLogo first_logo(const std::string& network_code);

// Replaces `path` with `text` through a temporary file and a rename; throws on failure.
void write_whole(const std::filesystem::path& path, const std::string& text);

// The folder used without --state: under $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path default_state_folder();

}  // namespace virtual_phone
