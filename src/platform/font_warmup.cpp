#include "platform/font_warmup.h"

#include <fontconfig/fontconfig.h>

std::thread start_font_warmup()
{
    return std::thread([] { FcInit(); });
}
