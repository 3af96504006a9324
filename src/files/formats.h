// The logo file formats without any window: the table of types, NOL and MCN text
// files and the BMP written. Bytes in, bits out; failures come back as FileError for the caller to report.
// Only QtCore: the command-line tool starts without the GUI libraries for these.
#pragma once

#include "model/logo.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringView>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// A file's name as the system spells it: bytes. The editor's names are encoded as Qt
// encodes every file name; mosaicon-cli passes its arguments as it got them, so that a
// name that is not valid UTF-8 still names the same file.
class Path {
public:
    Path(const QString& text) : bytes_(QFile::encodeName(text)) {}  // implicit: every name the editor has
    static Path from_bytes(QByteArray bytes)
    {
        Path path;
        path.bytes_ = std::move(bytes);
        return path;
    }
    const QByteArray& bytes() const { return bytes_; }
    QString text() const { return QFile::decodeName(bytes_); }  // for people and for type recognition

private:
    Path() = default;
    QByteArray bytes_;
};

// A file that could not be read, decoded or written, and why, in words for a person.
class FileError : public std::runtime_error {
public:
    FileError(const Path& path, const QString& reason)
        : std::runtime_error(reason.toStdString()), path_(path), reason_(reason)
    {
    }
    QString path() const { return path_.text(); }
    const QByteArray& native_path() const { return path_.bytes(); }
    const QString& reason() const { return reason_; }

private:
    Path path_;
    QString reason_;
};

// What the program knows about each logo file type, in the order the open dialog
// lists them. Everything that names, recognises, reads or writes a type reads this table.
struct Format {
    QLatin1StringView extension;   // ".nol"; a name holds it in all lower or all upper case
    QLatin1StringView open_label;  // in the open dialog's type list
    QLatin1StringView save_label;  // in the save dialog's type list; empty when never written
    // A name of this type, shown in the save dialog, has its last four characters replaced
    // by this extension (empty: kept as it is) and that type chosen.
    QLatin1StringView saved_as;
    bool picture;  // read by the picture reader rather than from text
    // Text types: the bit string a file's bytes hold, which may come out short or odd.
    std::string (*read)(QByteArrayView file);
    QByteArray (*write)(const logo::Bitmap& logo);  // null when the program does not write it

    QString pattern() const { return QStringLiteral("*") + extension; }
};
std::span<const Format> formats();
// The written types in their table order: the save dialog's type list.
std::vector<const Format*> written_formats();
// ".nol, .bmp, ..." of every type, or only of the written ones, for messages.
QString extension_list(bool written_only);

// Type recognition: the extension anywhere in a file's name, all lower or all upper
// case. Of a path only the name counts, never the folders above it.
bool holds(QStringView name, QLatin1StringView extension);  // extension given in lower case, ".nol"
// The types whose extension a name or path holds, in table order.
std::vector<const Format*> formats_in(QStringView name_or_path);
bool names_picture(QStringView name_or_path);

// Opens a regular file for reading; anything else (a FIFO, a device, a folder) is
// "not a file", found without waiting on it.
void open_regular(QFile& file, const Path& path);

// A logo file's bytes. The readers never look past the first kilobyte or so that
// matters, so a huge file is read only as far as MAX_TEXT_FILE.
inline constexpr qint64 MAX_TEXT_FILE = 1 << 20;
QByteArray read_head(const Path& path);

// The text items of a file run together: commas and line ends dropped, every other
// byte kept as it is (one byte, one character).
QByteArray text_items(QByteArrayView bytes);

// Bit strings as the readers find them in a file's bytes; they may come out short or odd.
std::string nol_bits(QByteArrayView file);
std::string mcn_bits(QByteArrayView file);

QByteArray nol_bytes(const logo::Bitmap& logo);  // 1030 bytes
QByteArray mcn_bytes(const logo::Bitmap& logo);  // 276 bytes

// A 72 x 14 BMP, 1 bit per pixel, uncompressed, white with the set pixels black.
QByteArray bmp_bytes(const logo::Bitmap& logo);

// Writes the whole file or nothing: a temporary file beside it replaces the target at
// the end. Where no temporary file can be made (a writable file in a folder that is
// not), the file is written in place, and its old content is at risk only meanwhile.
void write_file(const Path& path, QByteArrayView bytes);

// The editor's reading of a text logo (NOL, MCN), the type by the name: the first in
// the table decides. No value when the name holds no text type.
std::optional<std::string> read_text_logo(const Path& path, const QString& name);

// The editor's writing. A path that holds several written types ends as the last of
// them in table order would leave it, so only that one is written. False when it holds none.
bool write_logo(const Path& path, const logo::Bitmap& logo);

}  // namespace files
