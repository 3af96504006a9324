#include "platform/font_warmup.h"

#include <QFontDatabase>
#include <QStringList>
#include <fontconfig/fontconfig.h>

FontWarmup::FontWarmup() : FontWarmup([] { FcInit(); }, [] { QFontDatabase::families(); }) {}

FontWarmup::FontWarmup(Step before_application, Step with_application)
    : with_application_(std::move(with_application)), first_(std::move(before_application))
{
}

std::jthread FontWarmup::application_ready()
{
    first_.join();
    // The font database is safe to use from any thread once the application exists.
    return std::jthread(std::move(with_application_));
}

FontWarmup::~FontWarmup()
{
    if (first_.joinable())
        first_.join();
}
