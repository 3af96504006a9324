#include "platform/font_warmup.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <sched.h>

namespace {
// A new thread is often queued behind its parent on the parent's core, and waits
// there a scheduler tick or more (0-5 ms measured) while the other core idles. So it
// starts on another core, and is let go to run anywhere once its step is done.
void start_elsewhere(std::thread::native_handle_type thread)
{
    cpu_set_t others;
    CPU_ZERO(&others);
    if (sched_getaffinity(0, sizeof others, &others) != 0)
        return;
    if (const int here = sched_getcpu(); here >= 0 && here < CPU_SETSIZE)
        CPU_CLR(here, &others);
    if (CPU_COUNT(&others) > 0)
        pthread_setaffinity_np(thread, sizeof others, &others);
}

FontWarmup::Step let_go_after(FontWarmup::Step step, const cpu_set_t& allowed)
{
    return [step = std::move(step), allowed] {
        step();
        sched_setaffinity(0, sizeof allowed, &allowed);
    };
}

// While the warm-up thread runs on the other core, each mapping that the main thread
// changes has to interrupt that core (a TLB shootdown), which the loading of the X11
// plugin and its seventeen libraries does a hundred times over. So that plugin is
// loaded before the thread starts, when the application will ask for it.
void load_x11_plugin_early()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    const bool x11 = (platform == nullptr || *platform == '\0' || std::strncmp(platform, "xcb", 3) == 0) &&
                     (session == nullptr || std::strcmp(session, "wayland") != 0) && std::getenv("DISPLAY") != nullptr;
    if (x11) {
        const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqxcb.so");
        dlopen(QFile::encodeName(plugin).constData(), RTLD_LAZY);  // as Qt loads it, which then finds it loaded
    }
}

cpu_set_t allowed_cpus()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        for (int i = 0; i < CPU_SETSIZE; ++i)
            CPU_SET(i, &cpus);
    return cpus;
}
}  // namespace

FontWarmup::FontWarmup()
{
    load_x11_plugin_early();
    start([] { FcInit(); },
          [] {
              QFontDatabase::families();
              // The families that stand in for the default one ("Sans Serif" is a
              // name, not a font) are sorted once for every thread, and slowly.
              QFontMetrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).height();
          });
}

FontWarmup::FontWarmup(Step before_application, Step with_application)
{
    start(std::move(before_application), std::move(with_application));
}

void FontWarmup::start(Step before_application, Step with_application)
{
    const cpu_set_t allowed = allowed_cpus();
    with_application_ = let_go_after(std::move(with_application), allowed);
    first_ = std::thread(let_go_after(std::move(before_application), allowed));
    start_elsewhere(first_.native_handle());
}

std::jthread FontWarmup::application_ready()
{
    first_.join();
    // The font database is safe to use from any thread once the application exists.
    std::jthread second(std::move(with_application_));
    start_elsewhere(second.native_handle());
    return second;
}

FontWarmup::~FontWarmup()
{
    if (first_.joinable())
        first_.join();
}
