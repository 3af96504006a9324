// Starts mosaicon-phone for a test: in its own state folder, announcing itself in a
// runtime folder of its own, its log kept in a file of the state folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class PhoneProcess {
public:
    // Starts the phone with `options` and waits for the device line. `root` holds
    // state/, runtime/ and phone.log.
    PhoneProcess(const std::filesystem::path& root, const std::vector<std::string>& options = {});
    ~PhoneProcess();
    PhoneProcess(const PhoneProcess&) = delete;
    PhoneProcess& operator=(const PhoneProcess&) = delete;

    const std::string& device() const { return device_; }
    int pid() const { return pid_; }
    std::filesystem::path state() const { return root_ / "state"; }
    std::filesystem::path runtime() const { return root_ / "runtime"; }
    std::string log() const;

    // Sends `signal` and waits for the exit; the exit status, or -1.
    int stop(int signal);

private:
    std::filesystem::path root_;
    int pid_ = -1;
    std::string device_;
};

std::string read_text(const std::filesystem::path& path);

// A fresh, empty folder under the system's temporary folder.
std::filesystem::path fresh_folder(const std::string& name);
