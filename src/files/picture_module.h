// What mosaicon-cli finds in the picture module.
#pragma once

#include "model/logo.h"

#include <QtGlobal>

// Reads the picture at path (the system's bytes, as given) into 1008 bit characters. 0 when done; otherwise
// 1, with the reason (UTF-8, cut to fit) in reason.
extern "C" {
using mosaicon_read_picture_fn = int (*)(const char* path, char* bits, char* reason, int reason_size);
}
inline constexpr char MOSAICON_READ_PICTURE[] = "mosaicon_read_picture";
