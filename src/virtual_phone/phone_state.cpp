#include "virtual_phone/phone_state.h"

#include "model/pixel_font.h"
#include "virtual_phone/codes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

std::optional<std::string> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path)
{
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

OperatorLogo first_logo(const std::string& network_code)
{
    logo::Bitmap bitmap;
    const std::string word = "MOSAICON";
    pixel_font::draw_text(bitmap, word, (logo::WIDTH - pixel_font::text_width(word)) / 2, 3);
    for (int x = 0; x < logo::WIDTH; ++x) {
        bitmap.set_pixel(x, 0);
        bitmap.set_pixel(x, logo::HEIGHT - 1);
    }
    return {network_code, bitmap.bits()};
}

void write_whole(const std::filesystem::path& path, const std::string& text)
{
    auto temporary = path;
    temporary += ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot create", temporary);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            fail("cannot write", temporary);
        }
        done += static_cast<std::size_t>(n);
    }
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
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data) return std::filesystem::path(data) / "mosaicon" / "phone";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "mosaicon" / "phone";
}

PhoneState::PhoneState(std::filesystem::path folder) : folder_(std::move(folder))
{
    std::filesystem::create_directories(folder_);

    const auto network = read_file(folder_ / NETWORK_FILE);
    if (network && logo::is_network_code(first_line(*network))) {
        network_code_ = first_line(*network);
    } else {
        if (network) notes_.push_back(std::string(NETWORK_FILE) + " holds no network code; using " + DEFAULT_NETWORK);
        set_network_code(DEFAULT_NETWORK);
    }

    const auto logo = read_file(folder_ / LOGO_FILE);
    if (logo) {
        const auto code = first_line(*logo);
        const auto bits = logo::bits_from_text_picture(std::string_view(*logo).substr(std::min(logo->size(), code.size() + 1)));
        if (logo::is_network_code(code) && !bits.empty()) {
            logo_ = {code, bits};
            return;
        }
        notes_.push_back(std::string(LOGO_FILE) + " holds no logo; starting with a new one");
    }
    store_logo(first_logo(network_code_));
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

void PhoneState::add_to_outbox(const std::string& record)
{
    const auto path = folder_ / OUTBOX_FILE;
    write_whole(path, read_file(path).value_or("") + record);
}

}  // namespace virtual_phone
