// mosaicon-server: serves the logo database to the editor's web windows.
#include "log.h"
#include "logo_server.h"
#include "mosaicon_config.h"
#include "options.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// Waits for SIGINT or SIGTERM on a thread of its own, so stopping the server
// happens in ordinary code rather than inside a signal handler.
class StopOnSignal {
public:
    StopOnSignal(server::LogoServer& logo_server, sigset_t signals)
        : signals_(signals), thread_([this, &logo_server] { wait(logo_server); })
    {
    }
    ~StopOnSignal()
    {
        {
            std::lock_guard lock(mutex_);
            served_ = true;
        }
        // Wake the waiting thread if no signal came; it then finds served_ set.
        pthread_kill(thread_.native_handle(), SIGTERM);
        thread_.join();
    }
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

private:
    void wait(server::LogoServer& logo_server)
    {
        int signal = 0;
        sigwait(&signals_, &signal);
        std::lock_guard lock(mutex_);
        if (served_)
            return;
        server::write_stderr(server::note_line(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM")));
        logo_server.stop();
    }

    sigset_t signals_;
    std::mutex mutex_;
    bool served_ = false;
    std::thread thread_;
};

// Each connection is a file: take all the files the system allows.
void raise_file_limit()
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string_view> args(argv + 1, argv + argc);
    // As the editor and mosaicon-cli answer it, whatever else the line holds.
    if (std::find(args.begin(), args.end(), "--version") != args.end()
        || std::find(args.begin(), args.end(), "-v") != args.end()) {
        std::puts("mosaicon-server " MOSAICON_VERSION);
        return 0;
    }
    const auto parsed = server::parse_options(args);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "mosaicon-server: %s\n\n%s", error->c_str(), server::usage().c_str());
        return 2;
    }
    const auto& options = std::get<server::Options>(parsed);
    if (options.help) {
        std::fputs(server::usage().c_str(), stdout);
        return 0;
    }

    // Blocked before any thread starts, so every thread inherits the mask and
    // only sigwait sees the signals.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    raise_file_limit();

    try {
        server::ServerSettings settings;
        settings.db_path = options.db;
        settings.seed = options.seed;
        settings.threads = options.threads;
        settings.limits = options.limits;
        server::LogoServer logo_server(std::move(settings));

        const int port = logo_server.bind(options.listen, options.port);
        if (port < 0) {
            server::write_stderr(server::note_line("cannot listen on " + options.listen + " port "
                                                   + std::to_string(options.port) + ": " + logo_server.bind_error()));
            return 1;
        }
        const std::string place = server::describe_place(options.db);
        logo_server.when_loaded([&options, place, port](std::size_t logos) {
            server::write_stderr(server::note_line("serving " + std::to_string(logos) + " logos from " + place
                                                   + " at http://" + options.listen + ":" + std::to_string(port)));
        });
        bool served = false;
        {
            StopOnSignal stopper(logo_server, signals);
            served = logo_server.listen();
        }
        server::write_stderr(server::note_line("stopped"));
        return served ? 0 : 1;
    } catch (const server::DatabaseError& e) {
        server::write_stderr(server::note_line(std::string("database: ") + e.what()));
        return 1;
    } catch (const std::exception& e) {
        server::write_stderr(server::note_line(e.what()));
        return 1;
    }
}
