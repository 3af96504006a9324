// Prints the editor's start-up against a bare Qt window program built beside it: each
// started from here on an Xvfb display of its own and timed from exec to the first
// drawing that the display reports on one of its windows (the damage extension), in
// interleaved rounds; and the peak memory of each.
// Usage: bench_startup [ROUNDS [EDITOR]], EDITOR being another build or an installed one.
#include "../timing.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
struct Run {
    double first_frame_ms = -1;
    long peak_kb = 0;
};

// An Xvfb of our own, so that nothing else draws on it.
class Display {
public:
    Display()
    {
        int fd[2];
        if (pipe(fd) != 0)
            return;
        const std::string displayfd = std::to_string(fd[1]);
        const char* args[] = {"Xvfb", "-displayfd", displayfd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                              nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(args), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fd[1]);
        char buf[16] = {};
        pollfd p{fd[0], POLLIN, 0};
        if (pid_ != 0 && poll(&p, 1, 10000) == 1 && read(fd[0], buf, sizeof buf - 1) > 0)
            name_ = ":" + std::to_string(std::atoi(buf));
        close(fd[0]);
    }
    ~Display()
    {
        if (pid_ != 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = 0;
    std::string name_;
};

// Watches the display for new top-level windows and the first drawing on any of them.
class Watcher {
public:
    explicit Watcher(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr))
    {
        if (xcb_connection_has_error(c_) != 0)
            return;
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_damage_id);
        if (ext == nullptr || ext->present == 0)
            return;
        damage_event_ = ext->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
        ok_ = true;
    }
    ~Watcher() { xcb_disconnect(c_); }
    bool ok() const { return ok_; }

    // The monotonic time of the first drawing on a window made after this call, or
    // nullopt when none comes within the limit.
    std::optional<double> first_frame(double limit_ms)
    {
        std::vector<xcb_damage_damage_t> damages;
        std::optional<double> at;
        const double until = now_ms() + limit_ms;
        while (!at && now_ms() < until) {
            xcb_generic_event_t* e = xcb_poll_for_event(c_);
            if (e == nullptr) {
                pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
                poll(&p, 1, 10);
                continue;
            }
            const std::uint8_t type = e->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                // Watched from its creation, before it can be mapped and drawn.
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(e);
                const xcb_damage_damage_t d = xcb_generate_id(c_);
                xcb_damage_create(c_, d, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(c_);
                damages.push_back(d);
            } else if (type == damage_event_) {
                at = now_ms();
            }
            free(e);
        }
        for (xcb_damage_damage_t d : damages)
            xcb_damage_destroy(c_, d);
        xcb_flush(c_);
        return at;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    std::uint8_t damage_event_ = 0;
    bool ok_ = false;
};

// Starts the program, waits for its first frame, lets it settle and ends it.
Run run_once(Watcher& watcher, const std::vector<std::string>& command, double settle_ms)
{
    std::vector<char*> args;
    for (const std::string& a : command)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    Run run;
    const double start = now_ms();
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    if (const auto at = watcher.first_frame(30000))
        run.first_frame_ms = *at - start;
    usleep(static_cast<useconds_t>(settle_ms * 1000));
    kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.peak_kb = usage.ru_maxrss;
    return run;
}

void print_row(const char* name, const std::vector<double>& v, const char* unit)
{
    const Stats s = stats(v);
    std::printf("  %-34s %9.2f %9.2f %9.2f %s\n", name, s.min, s.median, s.max, unit);
}

double load() { double l[1] = {}; return getloadavg(l, 1) == 1 ? l[0] : -1; }
}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::string editor_program = argc > 2 ? argv[2] : MOSAICON_EDITOR;
    const Display display;
    if (display.name().empty()) {
        std::fprintf(stderr, "bench_startup: Xvfb did not start\n");
        return 1;
    }
    Watcher watcher(display.name());
    if (!watcher.ok()) {
        std::fprintf(stderr, "bench_startup: no damage extension on %s\n", display.name().c_str());
        return 1;
    }
    // Both programs see the same display and a settings folder of their own.
    char config[] = "/tmp/mosaicon-bench-XXXXXX";
    if (mkdtemp(config) == nullptr)
        return 1;
    setenv("DISPLAY", display.name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("XDG_CONFIG_HOME", config, 1);
    // The editor finds its files in its working folder, the build folder.
    if (chdir(MOSAICON_BUILD_DIR) != 0)
        return 1;

    const double settle_ms = 300;  // the fonts thread and late work count for the memory too
    const double load_before = load();
    std::vector<double> editor, bare, ratio, editor_kb, bare_kb, kb_ratio;
    for (int i = 0; i < rounds + 1; ++i) {
        Run e, b;
        if (i % 2 == 0) {
            b = run_once(watcher, {BARE_WINDOW}, settle_ms);
            e = run_once(watcher, {editor_program}, settle_ms);
        } else {
            e = run_once(watcher, {editor_program}, settle_ms);
            b = run_once(watcher, {BARE_WINDOW}, settle_ms);
        }
        if (e.first_frame_ms < 0 || b.first_frame_ms < 0) {
            std::fprintf(stderr, "bench_startup: a program showed no frame within 30 s\n");
            return 1;
        }
        if (i == 0)
            continue;  // the first round fills the file cache
        editor.push_back(e.first_frame_ms);
        bare.push_back(b.first_frame_ms);
        ratio.push_back(e.first_frame_ms / b.first_frame_ms);
        editor_kb.push_back(static_cast<double>(e.peak_kb));
        bare_kb.push_back(static_cast<double>(b.peak_kb));
        kb_ratio.push_back(static_cast<double>(e.peak_kb) / static_cast<double>(b.peak_kb));
    }
    rmdir(config);

    std::printf("start-up of %s, exec to the first frame on the display, %d interleaved rounds (min/median/max)\n",
                editor_program.c_str(), rounds);
    print_row("bare Qt window program", bare, "ms");
    print_row("mosaicon", editor, "ms");
    print_row("ratio per round", ratio, "(target <= 1.3)");
    std::printf("peak memory (maximum resident set, %.0f ms after the first frame)\n", settle_ms);
    print_row("bare Qt window program", bare_kb, "KB");
    print_row("mosaicon", editor_kb, "KB");
    print_row("ratio per round", kb_ratio, "(target <= 1.3)");
    std::printf("load average (1 min): %.2f before, %.2f after\n", load_before, load());
    return 0;
}
