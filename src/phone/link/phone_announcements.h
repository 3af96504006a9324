// Where running virtual phones announce themselves, so that the port dialog can list
// them beside the real serial ports. Each phone writes one file, named after its process
// id, holding its device path on one line:
//     $XDG_RUNTIME_DIR/mosaicon/phones/<pid>
// and, without XDG_RUNTIME_DIR, /tmp/mosaicon-<uid>/phones/<pid>. Plain C++, no Qt.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace phone_announcements {

struct AnnouncedPhone {
    int pid = 0;
    std::string device;  // e.g. /dev/pts/3
};

// The folder for the current user, from the environment.
std::filesystem::path folder();

// The phones announced in `where` whose process still runs and whose device exists,
// ordered by process id. Leftovers of phones that were killed are skipped.
std::vector<AnnouncedPhone> list(const std::filesystem::path& where = folder());

// A phone's announcement, written whole on construction and removed by remove() or
// the destructor. Throws std::runtime_error when it cannot be written.
class Announcement {
public:
    explicit Announcement(const std::string& device, const std::filesystem::path& where = folder());
    ~Announcement();
    Announcement(const Announcement&) = delete;
    Announcement& operator=(const Announcement&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void remove();

private:
    std::filesystem::path path_;
};

}  // namespace phone_announcements
