// The picture reader as a module that mosaicon-cli loads only when it reads a
// picture, so that converting NOL and MCN files never waits for the GUI libraries.
#include "files/picture_module.h"

#include "files/pictures.h"

#include <cstring>

extern "C" Q_DECL_EXPORT int mosaicon_read_picture(const char* path, char* bits, char* reason, int reason_size)
{
    try {
        const std::string read = files::read_picture_logo(files::Path::from_bytes(QByteArray(path))).value_or(logo::Bitmap()).bits();
        std::memcpy(bits, read.data(), logo::PIXELS);
        return 0;
    } catch (const files::FileError& e) {
        const QByteArray text = e.reason().toUtf8();
        const auto n = std::min<qsizetype>(text.size(), reason_size - 1);
        std::memcpy(reason, text.constData(), static_cast<std::size_t>(n));
        reason[n] = '\0';
        return 1;
    }
}
