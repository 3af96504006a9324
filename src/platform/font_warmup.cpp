#include "platform/font_warmup.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <fontconfig/fontconfig.h>

FontWarmup::FontWarmup()
    : FontWarmup([] { FcInit(); },
                 [] {
                     QFontDatabase::families();
                     // The families that stand in for the default one ("Sans Serif" is a
                     // name, not a font) are sorted once for every thread, and slowly.
                     QFontMetrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).height();
                 })
{
}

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
