// The font warm-up as main() uses it: its second step, which uses the application's
// font database, ends before the application object goes.
#include "platform/font_warmup.h"

#include <QGuiApplication>
#include <atomic>
#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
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
    if (!ran || !application_outlived_it) {
        std::fputs("FAIL: the font warm-up outlived the application object\n", stderr);
        return 1;
    }
    std::puts("PASS: the font warm-up ended before the application object");
    return 0;
}
