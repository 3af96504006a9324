/*
 * Builds the server's log lines: access-log lines, lines for cut-off connections and notes. Each
 * begins with a UTC timestamp and ends in a newline. Client, method and target are escaped so they
 * stay on one line. write_log hands a finished line to the given sink, or to standard error when
 * there is none.
 */
#include "log.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <ctime>

namespace server {

namespace {

// Valid until the thread's next call.
std::string_view timestamp()
{
    // A busy server logs many lines a second; each thread formats a second once.
    thread_local std::time_t last = -1;
    // One buffer per thread, so the returned view stays valid until this thread calls again; the
    // 20-character ISO form fits in 32.
    thread_local char text[32];
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    if (t != last) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
        last = t;
    }
    return text;
}

// Without printf, which costs more than the rest of a line.
void append_number(std::string& out, unsigned long long n)
{
    char buf[24];
    // 24 bytes hold the 20 digits of the largest unsigned long long, so to_chars cannot run out of
    // room.
    out.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

// "12.345ms"
void append_millis(std::string& out, double milliseconds)
{
    // Rounds to the nearest microsecond and clamps negatives to zero: 12.3456 gives 12346, printed
    // as "12.346ms".
    const auto micros = static_cast<unsigned long long>(std::max(0.0, milliseconds) * 1000.0 + 0.5);
    append_number(out, micros / 1000);
    const auto fraction = micros % 1000;
    out += '.';
    out += static_cast<char>('0' + fraction / 100);
    out += static_cast<char>('0' + fraction / 10 % 10);
    out += static_cast<char>('0' + fraction % 10);
    out += "ms";
}

void append_escaped(std::string& out, std::string_view text)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Escaping quotes and backslashes keeps the quoted request line unambiguous; a newline
        // becomes \x0A.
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
    std::string line;
    line.reserve(80 + target.size());
    line += timestamp();
    line += ' ';
    append_escaped(line, client);
    line += " \"";
    append_escaped(line, method);
    line += ' ';
    append_escaped(line, target);
    line += "\" ";
    // A negative status is written as 0.
    append_number(line, static_cast<unsigned long long>(std::max(0, status)));
    line += ' ';
    append_number(line, bytes);
    line += ' ';
    append_millis(line, milliseconds);
    line += '\n';
    return line;
}

std::string cut_off_line(std::string_view client, std::string_view why, std::size_t bytes, double milliseconds)
{
    std::string line(timestamp());
    line += ' ';
    append_escaped(line, client);
    line += " cut off: ";
    line.append(why);
    line += " (";
    append_number(line, bytes);
    line += " bytes, ";
    append_millis(line, milliseconds);
    line += ")\n";
    return line;
}

std::string note_line(std::string_view text)
{
    std::string line(timestamp());
    line += " mosaicon-server: ";
    line.append(text);
    line += '\n';
    return line;
}

void write_stderr(std::string_view line)
{
    // A partial write loops for the rest, and EINTR retries; a zero-byte write or another error
    // drops what remains.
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
    // An empty sink falls back to standard error.
    if (sink)
        sink(line);
    else
        write_stderr(line);
}

}  // namespace server
