#include "files/logo_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>

#include <zlib.h>

namespace files {

Picture::Picture(int width, int height)
    : width_(std::clamp(width, 0, MAX_SIDE)), height_(std::clamp(height, 0, MAX_SIDE)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_))
{
}

Picture::Picture(const logo::Bitmap& logo) : Picture(logo::WIDTH, logo::HEIGHT)
{
    for (int y = 0; y < logo::HEIGHT; ++y)
        for (int x = 0; x < logo::WIDTH; ++x)
            pixels_[index(x, y)] = logo.pixel(x, y);
}

logo::Bitmap Picture::top_left() const
{
    logo::Bitmap out;
    for (int y = 0; y < std::min(height_, logo::HEIGHT); ++y)
        for (int x = 0; x < std::min(width_, logo::WIDTH); ++x)
            out.set_pixel(x, y, pixels_[index(x, y)]);
    return out;
}

}  // namespace files

namespace files::bytes {

namespace {
// The header of a NOL file as this program writes it. 0xE6 is U+0107 in code page
// 1250, written as that byte whatever code page the system runs under.
constexpr char NOL_HEADER[] = "NOL \x01 \xE6 \x02 H \x0E \x01 \x01 S ";
constexpr std::size_t NOL_HEADER_SIZE = sizeof(NOL_HEADER) - 1;  // 20
constexpr char MCN_MAGIC[] = "TELORIKA_NET MosaiconO";
constexpr std::size_t MCN_MAGIC_SIZE = sizeof(MCN_MAGIC) - 1;  // 22
constexpr std::size_t PIXELS = logo::PIXELS;

bool is_bit(char c) { return c == '0' || c == '1'; }

// Files in the published layout carry binary country and network codes, which
// may be the bytes '0' or '1' (country 560, network 48) or a line end (network 10):
// a complete header there is taken by position rather than searched for bits.
bool published_layout(std::string_view file)
{
    if (file.size() < NOL_HEADER_SIZE + PIXELS || !file.starts_with("NOL"))
        return false;
    const std::string_view bits = file.substr(NOL_HEADER_SIZE, PIXELS);
    return std::all_of(bits.begin(), bits.end(), is_bit);
}

void put16(std::string& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::size_t at, std::uint32_t v)
{
    put16(out, at, v & 0xFFFF);
    put16(out, at + 2, v >> 16);
}

std::uint32_t get16(std::string_view in, std::size_t at)
{
    return static_cast<std::uint8_t>(in[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(in[at + 1])) << 8;
}

std::uint32_t get32(std::string_view in, std::size_t at) { return get16(in, at) | get16(in, at + 2) << 16; }

void put32_big(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

std::string bytes_of(std::initializer_list<int> values)
{
    std::string out;
    for (const int v : values)
        out += static_cast<char>(v);
    return out;
}

// The logo as bits, most significant first; `set` is the value of a set pixel. Each row
// starts a new byte (NLM, WBMP, PNG) or runs on (OTB); a row of 72 pixels fills whole
// bytes, so for the operator logo both come out alike.
std::string packed(const logo::Bitmap& bitmap, bool set, bool rows_start_bytes = true)
{
    const std::size_t w = static_cast<std::size_t>(bitmap.width()), h = static_cast<std::size_t>(bitmap.height());
    const std::size_t row_bits = rows_start_bytes ? (w + 7) / 8 * 8 : w;
    std::string out((row_bits * h + 7) / 8, set ? '\0' : '\xFF');
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x)
            if (bitmap.pixel(static_cast<int>(x), static_cast<int>(y))) {
                const std::size_t k = y * row_bits + x;
                out[k / 8] = static_cast<char>(out[k / 8] ^ (0x80 >> (k % 8)));
            }
    return out;
}

// A PNG chunk: length, type, data and the CRC of type and data.
void chunk(std::string& out, std::string_view type, std::string_view data)
{
    put32_big(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out += type;
    out += data;
    put32_big(out, static_cast<std::uint32_t>(
                       ::crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start))));
}
}  // namespace

std::string nol(const logo::Bitmap& bitmap)
{
    std::string out(NOL_HEADER, NOL_HEADER_SIZE);
    out += bitmap.bits();
    out += "\r\n";
    return out;
}

std::string mcn(const logo::Bitmap& bitmap)
{
    std::string out(MCN_MAGIC, MCN_MAGIC_SIZE);
    out += bitmap.hex();
    out += "\r\n";
    return out;
}

std::string bmp(const logo::Bitmap& bitmap)
{
    // One bit per pixel, uncompressed, bottom row first, rows padded to four bytes:
    // the form every tool of the field reads. Palette entry 0 is black, 1 white.
    const int width = bitmap.width(), height = bitmap.height();
    const std::size_t ROW = (static_cast<std::size_t>(width) + 31) / 32 * 4;  // 12 for an operator logo
    constexpr std::size_t PIXEL_DATA = 14 + 40 + 8;
    const std::size_t SIZE = PIXEL_DATA + ROW * static_cast<std::size_t>(height);  // 230
    std::string out(SIZE, '\0');
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, SIZE);
    put32(out, 10, PIXEL_DATA);
    put32(out, 14, 40);
    put32(out, 18, static_cast<std::uint32_t>(width));
    put32(out, 22, static_cast<std::uint32_t>(height));
    put16(out, 26, 1);
    put16(out, 28, 1);
    put32(out, 34, ROW * static_cast<std::size_t>(height));
    put32(out, 38, 3780);  // 96 dpi
    put32(out, 42, 3780);
    put32(out, 46, 2);
    put32(out, 50, 2);
    put32(out, 58, 0x00FFFFFF);  // entry 0 stays black
    for (int y = 0; y < height; ++y) {
        char* row = out.data() + PIXEL_DATA + static_cast<std::size_t>(height - 1 - y) * ROW;
        for (int x = 0; x < width; ++x)
            if (!bitmap.pixel(x, y))
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
    return out;
}

// NGG: "NGG", 0, 1, 0, width and height as 16-bit little-endian, six bytes of no
// meaning, then one character '0' or '1' per pixel, as gammu writes it.
std::string ngg(const logo::Bitmap& bitmap)
{
    return bytes_of({'N', 'G', 'G', 0, 1, 0, logo::WIDTH, 0, logo::HEIGHT, 0, 1, 0, 1, 0, 0, 0}) + bitmap.bits();
}

// NLM: "NLM ", 1, the kind (0 operator, 1 caller, 2 startup, 3 picture), the number of
// pictures less one, width, height, 1, then each row's bits from a new byte.
std::string nlm(const logo::Bitmap& bitmap, Kind kind)
{
    const int code = kind == Kind::caller_logo ? 1 : kind == Kind::startup_logo ? 2 : kind == Kind::picture_image ? 3 : 0;
    return bytes_of({'N', 'L', 'M', ' ', 1, code, 0, bitmap.width(), bitmap.height(), 1}) + packed(bitmap, true);
}

// OTB, the OTA bitmap of a logo SMS: info field 0, width, height, depth 1, then the
// pixels as one run of bits, set pixels 1.
std::string otb(const logo::Bitmap& bitmap)
{
    return bytes_of({0, bitmap.width(), bitmap.height(), 1}) + packed(bitmap, true, false);
}

// WBMP type 0 with 0 black (set), as the standard and netpbm have it.
std::string wbmp(const logo::Bitmap& bitmap) { return bytes_of({0, 0, logo::WIDTH, logo::HEIGHT}) + packed(bitmap, false); }

std::string xpm(const logo::Bitmap& bitmap)
{
    // gammu's form, but for its colour lines: there both colours carry the symbolic name
    // "c", and neither netpbm nor Qt reads the file.
    std::string out = "/* XPM */\nstatic char * ala_xpm[] = {\n\"72 14 2 1\",\n"
                      "\".\tc #000000\",\n"
                      "\"#\tc #ffffff\",\n";
    for (int y = 0; y < logo::HEIGHT; ++y) {
        out += '"';
        for (int x = 0; x < logo::WIDTH; ++x)
            out += bitmap.pixel(x, y) ? '.' : '#';
        out += y == logo::HEIGHT - 1 ? "\"};\n" : "\",\n";
    }
    return out;
}

// PNG: 72 x 14, grey of one bit (0 black), no filter, compressed by zlib at its best.
std::string png(const logo::Bitmap& bitmap)
{
    std::string out("\x89PNG\r\n\x1A\n", 8);
    std::string header;
    put32_big(header, static_cast<std::uint32_t>(bitmap.width()));
    put32_big(header, static_cast<std::uint32_t>(bitmap.height()));
    header += bytes_of({1, 0, 0, 0, 0});  // bit depth 1, grey, deflate, no filter, no interlace
    chunk(out, "IHDR", header);
    const std::size_t ROW = (static_cast<std::size_t>(bitmap.width()) + 7) / 8;
    const std::string bits = packed(bitmap, false);
    std::string rows;
    for (std::size_t y = 0; y < static_cast<std::size_t>(bitmap.height()); ++y)
        rows += '\0' + bits.substr(y * ROW, ROW);
    std::string compressed(::compressBound(static_cast<uLong>(rows.size())), '\0');
    uLongf size = static_cast<uLongf>(compressed.size());
    if (::compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
                    static_cast<uLong>(rows.size()), 9) != Z_OK)
        throw std::bad_alloc();
    compressed.resize(size);
    chunk(out, "IDAT", compressed);
    chunk(out, "IEND", {});
    return out;
}

std::string text_items(std::string_view file)
{
    std::string text;
    text.reserve(file.size());
    for (const char c : file)
        if (c != ',' && c != '\r' && c != '\n')
            text += c;
    return text;
}

std::string nol_bits(std::string_view file)
{
    if (published_layout(file))
        return std::string(file.substr(NOL_HEADER_SIZE, PIXELS));
    const std::string text = text_items(file);
    const std::size_t look = std::min<std::size_t>(text.size(), 100);
    for (std::size_t p = 0; p < look; ++p)
        if (is_bit(text[p]))
            return text.substr(p, PIXELS);
    return text;
}

std::string mcn_bits(std::string_view file)
{
    // The magic is skipped by position, not compared.
    const std::string text = text_items(file);
    return logo::from_hex_to_bin(std::string_view(text).substr(std::min(text.size(), MCN_MAGIC_SIZE)));
}

std::optional<Picture> plain_bmp_picture(std::string_view file)
{
    if (file.size() < 26 || !file.starts_with("BM"))
        return std::nullopt;
    const std::uint32_t pixel_data = get32(file, 10);
    const std::uint32_t header = get32(file, 14);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t depth = 0;
    std::uint32_t compression = 0;
    std::uint32_t colours = 0;
    std::size_t entry = 4;
    if (header == 12) {  // the old core header: 16-bit sizes, three-byte palette entries
        width = get16(file, 18);
        height = static_cast<std::int16_t>(get16(file, 20));
        depth = get16(file, 24);
        entry = 3;
    } else if (header >= 40 && file.size() >= 54) {
        width = static_cast<std::int32_t>(get32(file, 18));
        height = static_cast<std::int32_t>(get32(file, 22));
        depth = get16(file, 28);
        compression = get32(file, 30);
        colours = get32(file, 46);
    } else {
        return std::nullopt;
    }
    const bool top_down = height < 0;
    height = std::abs(height);
    if (compression != 0 || width <= 0 || height <= 0 || width > 1 << 16 || height > 1 << 16)
        return std::nullopt;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return std::nullopt;
    const std::size_t row_size = (static_cast<std::size_t>(width) * depth + 31) / 32 * 4;
    // Rows past the 14th are never read, so a tall picture need not be whole.
    const std::size_t rows = static_cast<std::size_t>(std::min<std::int64_t>(height, logo::HEIGHT));
    const std::size_t first_row = top_down ? 0 : static_cast<std::size_t>(height) - rows;
    if (pixel_data > file.size() || (file.size() - pixel_data) / row_size < first_row + rows)
        return std::nullopt;
    if (depth <= 8 && colours == 0)
        colours = 1u << depth;
    const std::size_t palette = 14 + header;
    if (depth <= 8 && (colours > 256 || palette + colours * entry > pixel_data))
        return std::nullopt;

    const auto colour = [&](std::size_t row, std::int64_t x) -> logo::Colour {
        const std::string_view line = file.substr(pixel_data + row * row_size, row_size);
        const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(line[at]); };
        if (depth <= 8) {
            const std::size_t bit = static_cast<std::size_t>(x) * depth;
            const unsigned index = (byte(bit / 8) >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
            if (index >= colours)
                return logo::rgb(0, 0, 0);
            const std::size_t at = palette + index * entry;
            return logo::rgb(static_cast<std::uint8_t>(file[at + 2]), static_cast<std::uint8_t>(file[at + 1]),
                             static_cast<std::uint8_t>(file[at]));
        }
        if (depth == 16) {  // 5 bits each of red, green and blue
            const std::uint32_t v = get16(line, static_cast<std::size_t>(x) * 2);
            const auto widen = [](std::uint32_t c) { return static_cast<int>((c << 3) | (c >> 2)); };
            return logo::rgb(widen((v >> 10) & 31), widen((v >> 5) & 31), widen(v & 31));
        }
        const std::size_t at = static_cast<std::size_t>(x) * (depth / 8);
        return logo::rgb(byte(at + 2), byte(at + 1), byte(at));
    };

    Picture out(static_cast<int>(std::min<std::int64_t>(width, MAX_SIDE)), static_cast<int>(std::min<std::int64_t>(height, MAX_SIDE)));
    const std::size_t rows_held = (file.size() - pixel_data) / row_size;
    for (int y = 0; y < out.height(); ++y) {
        const std::size_t row = top_down ? static_cast<std::size_t>(y) : static_cast<std::size_t>(height - 1 - y);
        if (row >= rows_held)
            continue;
        for (int x = 0; x < out.width(); ++x)
            if (logo::is_dark(colour(row, x)))
                out.set_pixel(x, y);
    }
    return out;
}

std::optional<BmpShortfall> bmp_shortfall(std::string_view file)
{
    if (file.size() < 54 || !file.starts_with("BM") || get32(file, 14) < 40)
        return std::nullopt;
    const std::int64_t width = static_cast<std::int32_t>(get32(file, 18));
    const std::int64_t height = std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(get32(file, 22))));
    const std::uint32_t depth = get16(file, 28);
    const std::uint32_t compression = get32(file, 30);  // rows as they are, or with bit fields
    const std::uint32_t pixel_data = get32(file, 10);
    if ((compression != 0 && compression != 3) || width <= 0 || height <= 0 || width > 1 << 16 || height > 1 << 16 ||
        (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) || pixel_data > file.size())
        return std::nullopt;
    const std::size_t needed = (static_cast<std::size_t>(width) * depth + 31) / 32 * 4 * static_cast<std::size_t>(height);
    const std::size_t held = file.size() - pixel_data;
    if (held >= needed)
        return std::nullopt;
    return BmpShortfall{width, height, needed, held};
}

bool gif_cut_short(std::string_view file)
{
    if (file.size() < 6 || (!file.starts_with("GIF87a") && !file.starts_with("GIF89a")))
        return false;
    const auto byte = [file](std::size_t at) { return static_cast<std::uint8_t>(file[at]); };
    // A colour table follows where the flags say so: 2^(n+1) entries of three bytes.
    const auto table = [](std::uint8_t flags) { return flags & 0x80 ? std::size_t{3} << ((flags & 7) + 1) : 0; };
    // Data sub-blocks, each a length and its bytes, up to an empty one; false where the file ends first.
    std::size_t at = 0;
    const auto sub_blocks = [&] {
        while (at < file.size()) {
            const std::size_t n = byte(at++);
            if (n == 0)
                return true;
            at += n;
        }
        return false;
    };
    if (file.size() < 13)
        return true;
    at = 13 + table(byte(10));
    while (at < file.size()) {
        switch (byte(at)) {
        case 0x21:  // an extension: its label, then sub-blocks
            at += 2;
            if (!sub_blocks())
                return true;
            break;
        case 0x2C:  // the first picture: its descriptor, table, code size and data
            if (at + 10 > file.size())
                return true;
            at += 10 + table(byte(at + 9)) + 1;
            return !sub_blocks();
        default:  // the trailer, or something the image readers judge
            return false;
        }
    }
    return true;
}

std::optional<logo::Bitmap> plain_bmp(std::string_view file)
{
    const std::optional<Picture> picture = plain_bmp_picture(file);
    if (!picture)
        return std::nullopt;
    return picture->top_left();
}

}  // namespace files::bytes
