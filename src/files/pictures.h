// Pictures read into logos: BMP, GIF, PNG and whatever else Qt's image readers know.
#pragma once

#include "files/formats.h"

#include <QImage>

namespace files {

// Pictures. read_picture decodes any picture Qt reads (first frame), within the
// reader's allocation limit. place_picture draws it top-left and unscaled over what
// the surface holds; picture_of applies the dark-pixel rule to every pixel of a surface,
// logo_of_picture to its top-left 72 x 14.
QImage read_picture(const Path& path);
void place_picture(QImage& surface, const QImage& picture);
Picture picture_of(const QImage& surface);
logo::Bitmap logo_of_picture(const QImage& surface);
QImage blank_surface();  // 72 x 14, white

// A picture's bytes as a logo, on the white surface; throws DecodeError.
LogoFile decode_picture(QByteArrayView bytes);

// The editor's reading of a logo file: the type given, or the one the name says
// (format_for_reading); pictures through Qt in this process. Throws FileError, also for
// a name of no type Mosaicon reads.
LogoFile read_logo(const Path& path, const Format* type = nullptr);

// The editor's picture import: no value when the path names no picture type.
std::optional<logo::Bitmap> read_picture_logo(const Path& path);

}  // namespace files
