/*
 * Keeps the phone's state both in memory and as text files in one folder: the network code,
 * operator logo, startup logo, caller groups and an outbox. The constructor loads each file. Where
 * a file is missing or cannot be parsed it writes a new default, adding a note for each file that
 * existed but held nothing usable. Every store or set method writes its file through write_whole
 * first and only then changes memory, so a failed write throws and leaves memory unchanged.
 * Default pictures are a word drawn between two horizontal lines.
 */
#include "virtual_phone/phone_state.h"

#include "model/pixel_font.h"
#include "virtual_phone/codes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace virtual_phone {

namespace {

const char* const NETWORK_FILE = "network.txt";
const char* const LOGO_FILE = "logo.txt";
const char* const OUTBOX_FILE = "outbox.txt";
const char* const STARTUP_FILE = "startup.txt";

// Group 1 gives "caller1.txt".
std::string caller_file(int group) { return "caller" + std::to_string(group) + ".txt"; }

// Returns nullopt only when the file cannot be opened; an empty file gives an empty string.
std::optional<std::string> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A text without a newline comes back whole.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// The 72 x 14 drawing of `word` centred between two lines, inside a picture at (left, top).
void draw_banner(logo::Bitmap& picture, const std::string& word, int left, int top)
{
    logo::Bitmap banner;
    // The word is centred across the banner's width at row 3, and the lines run along its top and
    // bottom rows.
    pixel_font::draw_text(banner, word, (logo::WIDTH - pixel_font::text_width(word)) / 2, 3);
    for (int x = 0; x < logo::WIDTH; ++x) {
        banner.set_pixel(x, 0);
        banner.set_pixel(x, logo::HEIGHT - 1);
    }
    // Only set pixels are copied, so the banner is laid over whatever the picture already holds.
    for (int y = 0; y < logo::HEIGHT; ++y)
        for (int x = 0; x < logo::WIDTH; ++x)
            if (banner.pixel(x, y)) picture.set_pixel(left + x, top + y);
}

// "key: value" as the first line of `text`, which then starts after it.
std::optional<std::string> take_field(std::string_view& text, std::string_view key)
{
    // A field must end in a newline and the key must be followed by exactly ": ". So "ringtone:
    // 12\n" gives "12", while "ringtone:12\n" or a last line with no newline gives nullopt and
    // leaves text where it was.
    const auto end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const auto line = text.substr(0, end);
    if (!line.starts_with(key) || line.substr(key.size(), 2) != ": ") return std::nullopt;
    text.remove_prefix(end + 1);
    return std::string(line.substr(key.size() + 2));
}

std::optional<CallerGroup> caller_from_text(std::string_view text)
{
    CallerGroup caller;
    const auto name = take_field(text, "name");
    const auto ringtone = take_field(text, "ringtone");
    const auto shown = take_field(text, "logo");
    // Fields must come in the order name, ringtone, logo, and whatever follows them is read as the
    // picture.
    if (!name || !ringtone || !shown || (*shown != "shown" && *shown != "hidden")) return std::nullopt;
    const auto logo = picture_from_text(text, CALLER_WIDTH, CALLER_HEIGHT);
    int tone = -1;
    // %d takes leading digits only, so "12x" reads as 12. A tone outside 0 to 255 rejects the
    // whole file.
    if (!logo || std::sscanf(ringtone->c_str(), "%d", &tone) != 1 || tone < 0 || tone > 255) return std::nullopt;
    return CallerGroup{*name, tone, *shown == "shown", *logo};
}

std::string text_of(const CallerGroup& caller)
{
    // Writes the same layout caller_from_text reads, so a stored group loads back.
    return "name: " + caller.name + "\nringtone: " + std::to_string(caller.ringtone) +
           "\nlogo: " + (caller.logo_shown ? "shown" : "hidden") + "\n" + logo::text_picture(caller.logo);
}

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path)
{
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

OperatorLogo first_logo(const std::string& network_code)
{
    logo::Bitmap logo;
    draw_banner(logo, "MOSAICON", 0, 0);
    return {network_code, logo.bits()};
}

logo::Bitmap first_startup_logo()
{
    logo::Bitmap logo(STARTUP_WIDTH, STARTUP_HEIGHT);
    // With an 84 x 48 picture and a 72 x 14 banner, the banner lands at (6, 17).
    draw_banner(logo, "MOSAICON", (STARTUP_WIDTH - logo::WIDTH) / 2, (STARTUP_HEIGHT - logo::HEIGHT) / 2);
    return logo;
}

CallerGroup first_caller_group(int group)
{
    CallerGroup caller;
    draw_banner(caller.logo, "GROUP " + std::to_string(group), 0, 0);
    return caller;
}

void write_whole(const std::filesystem::path& path, const std::string& text)
{
    // The temporary sits next to the target, so rename replaces it in one step and a reader sees
    // either the old file whole or the new one whole.
    auto temporary = path;
    temporary += ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot create", temporary);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns zero or fails is treated as fatal, and the half-written temporary
        // is removed.
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            fail("cannot write", temporary);
        }
        done += static_cast<std::size_t>(n);
    }
    // fsync comes before rename so the new content is on disk before it replaces the old file.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temporary.c_str());
        fail("cannot write", temporary);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        fail("cannot replace", path);
    }
}

std::filesystem::path default_state_folder()
{
    // Uses XDG_DATA_HOME when it is set and non-empty. Otherwise it uses HOME/.local/share, and
    // with no HOME it falls back to ./.local/share under the current directory.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data) return std::filesystem::path(data) / "mosaicon" / "phone";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "mosaicon" / "phone";
}

PhoneState::PhoneState(std::filesystem::path folder) : folder_(std::move(folder))
{
    // create_directories throws std::filesystem::error when the folder cannot be made.
    std::filesystem::create_directories(folder_);

    const auto network = read_file(folder_ / NETWORK_FILE);
    // Only the first line counts. A file whose first line is not a network code is replaced by one
    // holding DEFAULT_NETWORK.
    if (network && logo::is_network_code(first_line(*network))) {
        network_code_ = first_line(*network);
    } else {
        if (network) notes_.push_back(std::string(NETWORK_FILE) + " holds no network code; using " + DEFAULT_NETWORK);
        set_network_code(DEFAULT_NETWORK);
    }

    const auto logo = read_file(folder_ / LOGO_FILE);
    const auto code = logo ? first_line(*logo) : std::string();
    // The picture starts after the first line. For a file "ab" with no newline, the start is
    // min(2, 3) = 2, which gives an empty picture instead of a start past the end.
    const auto bits = logo ? logo::bits_from_text_picture(std::string_view(*logo).substr(std::min(logo->size(), code.size() + 1)))
                           : std::string();
    if (logo::is_network_code(code) && !bits.empty()) {
        logo_ = {code, bits};
    } else {
        if (logo) notes_.push_back(std::string(LOGO_FILE) + " holds no logo; starting with a new one");
        // The new logo takes the network code settled just above, so the network must be loaded
        // first.
        store_logo(first_logo(network_code_));
    }

    const auto startup = read_file(folder_ / STARTUP_FILE);
    const auto startup_logo = startup ? picture_from_text(*startup, STARTUP_WIDTH, STARTUP_HEIGHT) : std::nullopt;
    if (startup_logo) {
        startup_logo_ = *startup_logo;
    } else {
        if (startup) notes_.push_back(std::string(STARTUP_FILE) + " holds no 84 x 48 startup logo; starting with a new one");
        store_startup_logo(first_startup_logo());
    }

    // Groups are numbered from 1 in file names and stored from index 0.
    for (int group = 1; group <= CALLER_GROUPS; ++group) {
        const auto text = read_file(folder_ / caller_file(group));
        const auto caller = text ? caller_from_text(*text) : std::nullopt;
        if (caller) {
            caller_groups_[static_cast<std::size_t>(group - 1)] = *caller;
            continue;
        }
        if (text) notes_.push_back(caller_file(group) + " holds no caller group; starting with a new one");
        store_caller_group(group, first_caller_group(group));
    }
}

void PhoneState::set_network_code(const std::string& code)
{
    write_whole(folder_ / NETWORK_FILE, code + "\n");
    network_code_ = code;
}

void PhoneState::store_logo(const OperatorLogo& logo)
{
    write_whole(folder_ / LOGO_FILE, logo.network_code + "\n" + logo::text_picture(logo.bits));
    logo_ = logo;
}

void PhoneState::store_startup_logo(const logo::Bitmap& logo)
{
    write_whole(folder_ / STARTUP_FILE, logo::text_picture(logo));
    startup_logo_ = logo;
}

void PhoneState::store_caller_group(int group, const CallerGroup& caller)
{
    write_whole(folder_ / caller_file(group), text_of(caller));
    // at throws std::out_of_range for a group outside 1 to CALLER_GROUPS.
    caller_groups_.at(static_cast<std::size_t>(group - 1)) = caller;
}

void PhoneState::add_to_outbox(const std::string& record)
{
    const auto path = folder_ / OUTBOX_FILE;
    // The whole outbox is rewritten on each append: the old text, or nothing if there is no file,
    // followed by the record.
    write_whole(path, read_file(path).value_or("") + record);
}

}  // namespace virtual_phone
