#include "log.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace server {

namespace {

std::string timestamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

void append_escaped(std::string& out, std::string_view text)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') {
            out += "\\x";
            out += HEX[u >> 4];
            out += HEX[u & 0xF];
        } else {
            out += c;
        }
    }
}

}  // namespace

std::string access_line(std::string_view client, std::string_view method, std::string_view target,
                        int status, std::size_t bytes, double milliseconds)
{
    std::string line = timestamp();
    line += ' ';
    append_escaped(line, client);
    line += " \"";
    append_escaped(line, method);
    line += ' ';
    append_escaped(line, target);
    char tail[64];
    std::snprintf(tail, sizeof tail, "\" %d %zu %.3fms\n", status, bytes, milliseconds);
    line += tail;
    return line;
}

std::string cut_off_line(std::string_view client, std::string_view why, std::size_t bytes, double milliseconds)
{
    std::string line = timestamp();
    line += ' ';
    append_escaped(line, client);
    line += " cut off: ";
    line.append(why);
    char tail[64];
    std::snprintf(tail, sizeof tail, " (%zu bytes, %.3fms)\n", bytes, milliseconds);
    line += tail;
    return line;
}

std::string note_line(std::string_view text)
{
    std::string line = timestamp();
    line += " mosaicon-server: ";
    line.append(text);
    line += '\n';
    return line;
}

void write_stderr(std::string_view line)
{
    while (!line.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // a closed or full log must not stop the server
        line.remove_prefix(static_cast<std::size_t>(n));
    }
}

void write_log(const std::function<void(std::string_view)>& sink, std::string_view line)
{
    if (sink)
        sink(line);
    else
        write_stderr(line);
}

}  // namespace server
