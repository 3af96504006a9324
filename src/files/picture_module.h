// What mosaicon-cli finds in the picture module.
#pragma once

#include "model/logo.h"

#include <QtGlobal>

// Decodes the picture in `size` bytes at `data` into 1008 bit characters and the
// picture's width and height. 0 when done; otherwise 1, with the reason (UTF-8, cut to
// fit) in reason.
extern "C" {
using mosaicon_decode_picture_fn = int (*)(const char* data, long long size, char* bits, int* width, int* height,
                                           char* reason, int reason_size);
}
inline constexpr char MOSAICON_DECODE_PICTURE[] = "mosaicon_decode_picture";
