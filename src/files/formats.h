// The logo file formats without any window: the table of types, NOL and MCN text
// files and the BMP written. Bytes in, bits out; failures come back as FileError for the caller to report.
// Only QtCore: the command-line tool starts without the GUI libraries for these.
#pragma once

#include "files/logo_bytes.h"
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

QString kind_name(Kind kind);  // "operator logo", ..., "kind not stated"

// A logo file as read: its logo (the top-left 72 x 14 of the file's picture), the whole
// picture, and what the file carries beside the pixels.
struct LogoFile {
    logo::Bitmap bitmap;
    int width = logo::WIDTH;  // of the picture the file holds
    int height = logo::HEIGHT;
    // Every pixel of it; of a picture over MAX_SIDE a side, the top-left MAX_SIDE x MAX_SIDE.
    Picture picture{logo::Bitmap()};
    Kind kind = Kind::unknown;
    QString network_code;  // "230 02" where the file names one
    QString text;          // a picture message's text, where the file holds one
    // NOL and MCN are read leniently: how many of the logo's pixels the file held, and
    // the bit string as read, short or odd, which the editor's buffer keeps.
    int pixels_held = logo::PIXELS;
    std::optional<std::string> bits_read;

    bool larger() const { return width > logo::WIDTH || height > logo::HEIGHT; }
    // The file's picture, whose sides are width x height (larger than the picture's own
    // where that was cut to MAX_SIDE); the logo is its top-left.
    static LogoFile of(Picture picture, int width, int height);
    static LogoFile of(Picture picture)
    {
        const int w = picture.width(), h = picture.height();
        return of(std::move(picture), w, h);
    }
};

// A file whose bytes are not the type they were read as, and why.
class DecodeError : public std::runtime_error {
public:
    explicit DecodeError(const QString& reason) : std::runtime_error(reason.toStdString()), reason_(reason) {}
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

// What the program knows about each logo file type, in the order the open dialog
// lists them. Everything that names, recognises, reads or writes a type reads this table.
struct Format {
    QLatin1StringView extension;   // ".nol"; a name holds it in all lower or all upper case
    QLatin1StringView open_label;  // in the open dialog's type list
    QLatin1StringView save_label;  // in the save dialog's type list; empty when never written
    // A name of this type, shown in the save dialog, has its extension replaced by this
    // one (empty: kept as it is) and that type chosen.
    QLatin1StringView saved_as;
    // Pictures are decoded by Qt's image readers, all but the one-bit BMP that logos use,
    // which the files library reads itself.
    bool picture;
    LogoFile (*read)(QByteArrayView file);  // throws DecodeError; null for pictures
    QByteArray (*write)(const logo::Bitmap& logo, Kind kind);  // null when the program does not write it

    QString pattern() const { return QStringLiteral("*") + extension; }
    QString type_name() const { return QString(extension.sliced(1)); }  // "nol"
};
std::span<const Format> formats();
// The written types in their table order: the save dialog's type list.
std::vector<const Format*> written_formats();
// ".nol, .bmp, ..." of every type, or only of the written ones, for messages.
QString extension_list(bool written_only);
// The type named by its extension's letters, "ngg" or "NGG"; null when none is.
const Format* format_named(QStringView type);

// Type recognition: the extension anywhere in a file's name, all lower or all upper
// case. Of a path only the name counts, never the folders above it.
bool holds(QStringView name, QLatin1StringView extension);  // extension given in lower case, ".nol"
// The types whose extension a name or path holds, in table order.
std::vector<const Format*> formats_in(QStringView name_or_path);
bool names_picture(QStringView name_or_path);
// The type a name is read as: a picture type first, else the first in table order.
const Format* format_for_reading(QStringView name_or_path);
// The type a name is written as: of several, the last in table order would be left in
// the file, so only that one is written.
const Format* format_for_writing(QStringView name_or_path);

// Opens a regular file for reading; anything else (a FIFO, a device, a folder) is
// "not a file", found without waiting on it.
void open_regular(QFile& file, const Path& path);

// No logo file comes near this size; a larger one is refused before it is read. Pictures
// may be larger, up to MAX_PICTURE_FILE.
inline constexpr qint64 MAX_LOGO_FILE = 4 << 20;
inline constexpr qint64 MAX_PICTURE_FILE = 64 << 20;
// A file's bytes, or FileError when it cannot be read or is larger than `limit`.
QByteArray read_bytes(const Path& path, qint64 limit);
QByteArray read_head(const Path& path);  // up to MAX_LOGO_FILE

// The text items of a file run together: commas and line ends dropped, every other
// byte kept as it is (one byte, one character).
QByteArray text_items(QByteArrayView bytes);

// Bit strings as the readers find them in a file's bytes; they may come out short or odd.
std::string nol_bits(QByteArrayView file);
std::string mcn_bits(QByteArrayView file);

// The readers of the table; they throw DecodeError.
LogoFile read_nol(QByteArrayView file);
LogoFile read_mcn(QByteArrayView file);
LogoFile read_ngg(QByteArrayView file);
LogoFile read_nlm(QByteArrayView file);
LogoFile read_otb(QByteArrayView file);
LogoFile read_wbmp(QByteArrayView file);
LogoFile read_xpm(QByteArrayView file);
LogoFile read_nsl(QByteArrayView file);
LogoFile read_npm(QByteArrayView file);
// The uncompressed one-bit BMP, as Qt reads it; no value for any other BMP.
std::optional<LogoFile> read_plain_bmp(QByteArrayView file);

QByteArray nol_bytes(const logo::Bitmap& logo);  // 1030 bytes
QByteArray mcn_bytes(const logo::Bitmap& logo);  // 276 bytes
// A 72 x 14 BMP, 1 bit per pixel, uncompressed, white with the set pixels black.
QByteArray bmp_bytes(const logo::Bitmap& logo);
QByteArray ngg_bytes(const logo::Bitmap& logo);             // 1024 bytes
QByteArray nlm_bytes(const logo::Bitmap& logo, Kind kind);  // 136 bytes; unknown is an operator logo
QByteArray otb_bytes(const logo::Bitmap& logo);             // 130 bytes, set pixels 1
QByteArray wbmp_bytes(const logo::Bitmap& logo);            // 130 bytes, set pixels 0 (black)
QByteArray xpm_bytes(const logo::Bitmap& logo);             // two colours, '.' black and '#' white
QByteArray png_bytes(const logo::Bitmap& logo);             // 72 x 14 grey, 1 bit per pixel

// Pictures other than the plain one-bit BMP: Qt's image readers, in the editor directly,
// in mosaicon-cli through the picture module.
using PictureDecoder = LogoFile (*)(QByteArrayView bytes);
// The one reader path: bytes of the given type into a logo. Throws DecodeError.
LogoFile decode_logo(QByteArrayView bytes, const Format& type, PictureDecoder pictures);
// The file at path read as the given type. Throws FileError.
LogoFile read_logo_with(const Path& path, const Format& type, PictureDecoder pictures);

// Writes the whole file or nothing: a temporary file beside it replaces the target at
// the end. The temporary is ".NAME.N.tmp", N the first slot no other save holds; a save
// killed on the way leaves it behind, and the next save of NAME takes it over or removes
// it. Where no temporary file can be made (a writable file in a folder that is not),
// the file is written in place, and its old content is at risk only meanwhile.
void write_file(const Path& path, QByteArrayView bytes);

// The kinds as files state them, and back; a file that states none has no logo kind.
std::optional<logo::Kind> logo_kind(Kind kind);
Kind file_kind(logo::Kind kind);
// Whether a type can hold a logo of the kind and size: NOL and MCN hold operator logos,
// NGG, WBMP and XPM 72 x 14 ones, NLM, OTB, BMP and PNG any kind and size.
bool type_holds(const Format& type, logo::Kind kind, logo::Size size);
// ".ngg, .nlm, ..." of the written types that hold such a logo, for messages.
QString extensions_holding(logo::Kind kind, logo::Size size);

// What a file read as `type` opens as while a logo of `kind` and `size` is edited: the
// kind the file states, the operator logo where the type holds no other, else the kind
// being edited; in the file's own size where that kind takes it, else in the size being
// edited (the same kind) or the kind's own.
struct Opening {
    logo::Kind kind;
    logo::Size size;
};
Opening opening(const LogoFile& read, const Format& type, logo::Kind kind, logo::Size size);
// The top-left of the file's picture as a logo of that size.
logo::Bitmap logo_of_size(const LogoFile& read, logo::Size size);

// The editor's writing, the type by the path (format_for_writing). False when it holds none.
bool write_logo(const Path& path, const logo::Bitmap& logo, Kind kind = Kind::unknown);

}  // namespace files
