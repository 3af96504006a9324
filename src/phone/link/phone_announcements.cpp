#include "phone/link/phone_announcements.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace phone_announcements {

namespace {

bool process_runs(int pid)
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

int pid_from_name(const std::string& name)
{
    if (name.empty() || name.size() > 9 ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::atoi(name.c_str());
}

}  // namespace

std::filesystem::path folder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::filesystem::path(runtime) / "mosaicon" / "phones";
    return std::filesystem::path("/tmp") / ("mosaicon-" + std::to_string(::getuid())) / "phones";
}

std::vector<AnnouncedPhone> list(const std::filesystem::path& where)
{
    std::vector<AnnouncedPhone> phones;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(where, error)) {
        const int pid = pid_from_name(entry.path().filename().string());
        if (!process_runs(pid)) continue;
        std::ifstream in(entry.path());
        std::string device;
        if (!std::getline(in, device) || device.empty() || !std::filesystem::exists(device, error)) continue;
        phones.push_back({pid, device});
    }
    std::sort(phones.begin(), phones.end(),
              [](const AnnouncedPhone& a, const AnnouncedPhone& b) { return a.pid < b.pid; });
    return phones;
}

Announcement::Announcement(const std::string& device, const std::filesystem::path& where)
    : path_(where / std::to_string(::getpid()))
{
    // The fallback under /tmp is shared with other users: keep ours private.
    std::error_code error;
    std::filesystem::create_directories(where, error);
    struct stat owner {};
    if (::stat(where.parent_path().c_str(), &owner) != 0 || owner.st_uid != ::getuid())
        throw std::runtime_error(where.parent_path().string() + " is not ours");
    ::chmod(where.parent_path().c_str(), 0700);
    std::string hidden = ".";  // appended to, not prepended: GCC 12 at -O3 warns falsely on the latter
    hidden += std::to_string(::getpid());
    hidden += ".new";
    const auto temporary = where / hidden;
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << device << '\n';
        if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
    }
    if (::rename(temporary.c_str(), path_.c_str()) != 0)
        throw std::runtime_error("cannot write " + path_.string() + ": " + std::strerror(errno));
}

Announcement::~Announcement() { remove(); }

void Announcement::remove()
{
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    path_.clear();
}

}  // namespace phone_announcements
