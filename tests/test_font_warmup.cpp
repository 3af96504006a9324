// The font warm-up as main() uses it: its second step, which uses the application's
// font database, ends before the application object goes; and the X11 plugin that it
// loads ahead of the application's own loading is loaded only for an X11 display.
#include "platform/font_warmup.h"

#include <QFile>
#include <QGuiApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
bool x11_plugin_loaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/platforms/libqxcb.so");
}

int fail(const char* why)
{
    std::fprintf(stderr, "FAIL: %s\n", why);
    return 1;
}
}  // namespace

int main(int argc, char** argv)
{
    // Without an application, so that only the warm-up can have loaded the plugin.
    // Each case that must not load it comes before the one that must.
    struct Case {
        const char* platform;
        const char* session;
        const char* display;
        bool loads;
    };
    const Case cases[] = {
        {"offscreen", nullptr, ":0", false},
        {nullptr, "wayland", ":0", false},
        {nullptr, "x11", nullptr, false},
        {"xcb", "x11", ":0", true},
    };
    for (const Case& c : cases) {
        for (auto [name, value] : {std::pair{"QT_QPA_PLATFORM", c.platform}, std::pair{"XDG_SESSION_TYPE", c.session},
                                   std::pair{"DISPLAY", c.display}})
            value ? setenv(name, value, 1) : unsetenv(name);
        { FontWarmup fonts; }
        if (x11_plugin_loaded() != c.loads)
            return fail(c.loads ? "the X11 plugin was not loaded for an X11 display"
                                : "the X11 plugin was loaded for another display");
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    std::atomic<bool> ran = false;
    std::atomic<bool> application_outlived_it = false;
    {
        FontWarmup fonts([] {}, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a slow font list
            ran = true;
            application_outlived_it = QCoreApplication::instance() != nullptr;
        });
        QGuiApplication app(argc, argv);
        const std::jthread font_list = fonts.application_ready();
    }
    if (!ran || !application_outlived_it)
        return fail("the font warm-up outlived the application object");
    std::puts("PASS: the X11 plugin was loaded only for an X11 display, and the font warm-up ended before the "
              "application object");
    return 0;
}
