// What mosaicon-cli finds in the picture module.
#pragma once

#include "model/logo.h"

#include <QtGlobal>

// Decodes the picture in `size` bytes at `data`: its width and height, and the pixels it
// keeps (of each side at most files::MAX_SIDE), row by row, one character '0' or '1' a
// pixel, into `pixels`, which holds MAX_SIDE x MAX_SIDE. 0 when done; otherwise 1, with the
// reason (UTF-8, cut to fit) in reason.
extern "C" {
using mosaicon_decode_picture_fn = int (*)(const char* data, long long size, char* pixels, int* width, int* height,
                                           char* reason, int reason_size);
}
inline constexpr char MOSAICON_DECODE_PICTURE[] = "mosaicon_decode_picture";
