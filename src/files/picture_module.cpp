// The picture reader as a module that mosaicon-cli loads only when it reads a
// picture, so that converting logo files never waits for the GUI libraries.
#include "files/picture_module.h"

#include "files/pictures.h"

#include <cstring>

extern "C" Q_DECL_EXPORT int mosaicon_decode_picture(const char* data, long long size, char* pixels, int* width,
                                                     int* height, char* reason, int reason_size)
{
    try {
        const files::LogoFile read = files::decode_picture(QByteArrayView(data, static_cast<qsizetype>(size)));
        const files::Picture& p = read.picture;
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x)
                *pixels++ = p.pixel(x, y) ? '1' : '0';
        *width = read.width;
        *height = read.height;
        return 0;
    } catch (const files::DecodeError& e) {
        const QByteArray text = e.reason().toUtf8();
        const auto n = std::min<qsizetype>(text.size(), reason_size - 1);
        std::memcpy(reason, text.constData(), static_cast<std::size_t>(n));
        reason[n] = '\0';
        return 1;
    }
}
