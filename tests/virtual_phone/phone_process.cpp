/*
 * Runs the phone program as a child process for one test and stops it again. The constructor
 * starts it with --state root/state plus the caller's options and with XDG_RUNTIME_DIR set to
 * root/runtime. Its standard output goes to a pipe and its standard error is appended to
 * root/phone.log. The first output line is kept as the device path. stop signals the child and
 * reaps it; the destructor calls stop with SIGTERM, and any later call returns -1 at once.
 */
#include "phone_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

std::string read_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path fresh_folder(const std::string& name)
{
    // The process id keeps concurrent test binaries apart. remove_all clears what an earlier call
    // with the same name left behind, as when a test loops over fresh_folder("announce").
    auto folder = std::filesystem::temp_directory_path() / ("mosaicon-test-" + std::to_string(::getpid())) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

PhoneProcess::PhoneProcess(const std::filesystem::path& root, const std::vector<std::string>& options)
    : root_(root)
{
    std::filesystem::create_directories(runtime());
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");

    std::vector<std::string> args{MOSAICON_PHONE, "--state", state().string()};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_text{"XDG_RUNTIME_DIR=" + runtime().string()};
    // 16 is the length of "XDG_RUNTIME_DIR="; an inherited value is dropped, so the child sees
    // only the one put first.
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).substr(0, 16) != "XDG_RUNTIME_DIR=") env_text.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, (root_ / "phone.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int failed = ::posix_spawn(&pid_, MOSAICON_PHONE, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // With the parent's write end closed, the read below gets end of file instead of blocking if
    // the child exits without printing a full line.
    if (failed) {
        ::close(out[0]);
        throw std::runtime_error("cannot start " + std::string(MOSAICON_PHONE));
    }

    // The device line, within a few seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char c = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        if (::read(out[0], &c, 1) != 1 || c == '\n') break;
        device_ += c;
    }
    ::close(out[0]);
    // Only a complete, non-empty line leaves c at '\n'. A timeout, end of file or read error kills
    // the child before throwing.
    if (c != '\n' || device_.empty()) {
        stop(SIGKILL);
        throw std::runtime_error("mosaicon-phone printed no device: " + log());
    }
}

PhoneProcess::~PhoneProcess() { stop(SIGTERM); }

std::string PhoneProcess::log() const { return read_text(root_ / "phone.log"); }

int PhoneProcess::stop(int signal)
{
    // -1 means no running child, so a second stop, such as the destructor's after a test's own,
    // sends nothing.
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int status = 0;
    const int waited = ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // Also -1 when the child died from a signal or waitpid failed.
    return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
