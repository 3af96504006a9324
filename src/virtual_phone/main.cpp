// mosaicon-phone: a 3310-class phone (a 3310 or an 8210) on a pseudo-terminal, for trying and testing the
// editor's phone commands without a phone.
#include "mosaicon_config.h"
#include "phone/link/phone_announcements.h"
#include "virtual_phone/options.h"
#include "virtual_phone/phone.h"
#include "virtual_phone/phone_line.h"
#include "virtual_phone/phone_state.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void request_stop(int) { stop_requested = 1; }

void log_line(const std::string& text)
{
    std::cerr << "mosaicon-phone: " << text << std::endl;
}

void install_signal_handlers()
{
    struct sigaction action{};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the wait in the main loop must end at once.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

// The --link symlink, removed again when the phone ends.
class DeviceLink {
public:
    DeviceLink(const std::filesystem::path& path, const std::string& device) : path_(path)
    {
        if (path_.empty()) return;
        std::error_code error;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(path_, error)))
            std::filesystem::remove(path_, error);
        std::filesystem::create_symlink(device, path_);
    }
    ~DeviceLink()
    {
        std::error_code error;
        if (!path_.empty()) std::filesystem::remove(path_, error);
    }
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

private:
    std::filesystem::path path_;
};

}  // namespace

int main(int argc, char** argv)
{
    using namespace virtual_phone;
    Options options;
    try {
        options = parse_options({argv + 1, argv + argc});
    } catch (const std::invalid_argument& e) {
        log_line(e.what());
        return 2;
    }
    if (options.help) {
        std::cout << HELP_TEXT;
        return 0;
    }
    if (options.version) {
        std::cout << "mosaicon-phone " MOSAICON_VERSION "\n";
        return 0;
    }
    install_signal_handlers();

    try {
        PhoneState state(options.state.empty() ? default_state_folder() : options.state);
        for (const auto& note : state.take_notes()) log_line(note);
        if (options.network && *options.network != state.network_code()) state.set_network_code(*options.network);

        Phone phone(state, options.sms_fail, *find_model(options.model));
        PhoneLine line(phone, options, log_line);
        DeviceLink link(options.link, line.device());
        phone_announcements::Announcement announcement(line.device());
        log_line("a Nokia " + options.model + " on " + line.device() + ", network " + state.network_code() +
                 ", state in " + state.folder().string());
        // Last, so that whoever reads it finds the phone announced and ready.
        std::cout << line.device() << std::endl;
        line.run(stop_requested);
        log_line("switched off");
    } catch (const std::exception& e) {
        log_line(e.what());
        return 1;
    }
    return 0;
}
