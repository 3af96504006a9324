// The files the editor reads by a relative name: hand.ICO and help/help.htm.
#pragma once

#include <QString>

// From the working directory when it is there, as the editor always read it; otherwise
// from the data folder installed beside the program (bin/../share/mosaicon). The name
// as given when neither has it.
QString data_file(const QString& relative);
QString data_file(const QString& relative, const QString& program_dir);

// An image read as the given format only ("png", "ico"): left to guess, Qt's image
// reader loads and asks every image format plugin first. Null when it cannot be read.
class QImage;
QImage read_image(const QString& path, const char* format);

// An icon file's first picture when it is an uncompressed bitmap of 1, 4, 8, 24 or 32
// bits, as the hand cursor's is; null for anything else. read_image uses it for "ico":
// the image reader would load its icon plugin, and the cursor is wanted before the
// window's first frame when the pointer starts over a button.
class QByteArray;
QImage decode_icon(const QByteArray& data);
