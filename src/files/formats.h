// The logo file formats without any window: NOL and MCN text files and the BMP
// written. Bytes in, bits out; failures come back as FileError for the caller to report.
// Only QtCore: the command-line tool starts without the GUI libraries for these.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace files {

// A file that could not be read, decoded or written, and why, in words for a person.
class FileError : public std::runtime_error {
public:
    FileError(const QString& path, const QString& reason)
        : std::runtime_error(reason.toStdString()), path_(path), reason_(reason)
    {
    }
    const QString& path() const { return path_; }
    const QString& reason() const { return reason_; }

private:
    QString path_;
    QString reason_;
};

// Type recognition: the extension anywhere in the text, all lower or all upper case.
bool holds(QStringView text, QStringView extension);  // extension given in lower case, ".nol"
struct Types {
    bool nol = false, mcn = false, bmp = false, gif = false;
    bool picture() const { return bmp || gif; }
};
Types types_in(QStringView text);

// A logo file's bytes. The readers never look past the first kilobyte or so that
// matters, so a huge file is read only as far as MAX_TEXT_FILE.
inline constexpr qint64 MAX_TEXT_FILE = 1 << 20;
QByteArray read_head(const QString& path);

// The text items of a file run together: commas and line ends dropped, every other
// byte kept as it is (one byte, one character).
QByteArray text_items(QByteArrayView bytes);

// Bit strings as the readers find them in a file's bytes; they may come out short or odd.
std::string nol_bits(QByteArrayView file);
std::string mcn_bits(QByteArrayView file);

QByteArray nol_bytes(std::string_view bits);  // 1030 bytes
QByteArray mcn_bytes(std::string_view bits);  // 276 bytes

// A 72 x 14 BMP, 1 bit per pixel, uncompressed, white with the set pixels black.
QByteArray bmp_bytes(std::string_view bits);

// Writes the whole file or nothing: a temporary file beside it replaces the target at the end.
void write_file(const QString& path, QByteArrayView bytes);

// The editor's reading of a NOL or MCN logo, by the name (both may run; NOL decides).
// No value when the name holds neither.
std::optional<std::string> read_text_logo(const QString& path, const QString& name);

// The editor's writing: every format whose extension the path holds, in the order
// NOL, BMP, MCN. Returns how many were written.
int write_logo(const QString& path, std::string_view bits);

}  // namespace files
