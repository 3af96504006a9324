// Pictures read into logos: BMP, GIF and whatever else Qt's image readers know.
#pragma once

#include "files/formats.h"

#include <QImage>

namespace files {

// Pictures. read_picture decodes any BMP or GIF Qt reads (first frame), within the
// reader's allocation limit. place_picture draws it top-left and unscaled over what
// the surface holds; logo_of_picture applies the dark-pixel rule to 72 x 14 pixels.
QImage read_picture(const Path& path);
void place_picture(QImage& surface, const QImage& picture);
logo::Bitmap logo_of_picture(const QImage& surface);
QImage blank_surface();  // 72 x 14, white

// The editor's picture import: no value when the path names no picture type.
std::optional<logo::Bitmap> read_picture_logo(const Path& path);

}  // namespace files
