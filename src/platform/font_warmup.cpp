#include "platform/font_warmup.h"

#include <QFontDatabase>
#include <QStringList>
#include <fontconfig/fontconfig.h>

FontWarmup::FontWarmup() : thread_([] { FcInit(); }) {}

void FontWarmup::application_ready()
{
    thread_.join();
    // The font database is safe to use from any thread once the application exists.
    thread_ = std::thread([] { QFontDatabase::families(); });
}

FontWarmup::~FontWarmup()
{
    if (thread_.joinable())
        thread_.join();
}
