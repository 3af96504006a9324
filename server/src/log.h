// Lines for standard error: the access log and the server's own notes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace server {

// One access-log line: time, client, request line, status, body size and
// time taken. Bytes outside printable ASCII are written as \xHH, so a request
// cannot forge log lines or send terminal controls.
std::string access_line(std::string_view client, std::string_view method, std::string_view target,
                        int status, std::size_t bytes, double milliseconds);

// The line for a connection that ended before a whole request came, or that
// was refused: time, client, why, and how much of a request it had sent.
std::string cut_off_line(std::string_view client, std::string_view why, std::size_t bytes, double milliseconds);

// "<time> mosaicon-server: <text>".
std::string note_line(std::string_view text);

// Writes a whole line with one system call, so lines from several threads do not interleave.
void write_stderr(std::string_view line);

// Hands the line to sink, or writes it to standard error when there is none.
void write_log(const std::function<void(std::string_view)>& sink, std::string_view line);

}  // namespace server
