#include "forms.h"

#include "http_server.h"
#include "routes.h"

#include <algorithm>
#include <cctype>

namespace server {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The value of attribute key in a header value such as `form-data; name="x"`.
std::string attribute(std::string_view header, std::string_view key)
{
    std::size_t at = header.find(';');
    while (at != std::string_view::npos) {
        std::string_view rest = trim(header.substr(at + 1));
        const auto eq = rest.find('=');
        const auto next = rest.find(';');
        if (eq != std::string_view::npos && eq < next && lower(trim(rest.substr(0, eq))) == key) {
            std::string_view value = trim(rest.substr(eq + 1));
            if (value.starts_with('"')) {
                const auto close = value.find('"', 1);
                return std::string(value.substr(1, close == std::string_view::npos ? value.size() - 1 : close - 1));
            }
            return std::string(trim(value.substr(0, value.find(';'))));
        }
        if (next == std::string_view::npos)
            break;
        at = header.size() - rest.size() + next;
    }
    return {};
}

BadRequest malformed() { return {400, "the form is malformed"}; }

Params multipart(std::string_view boundary, std::string_view body)
{
    Params params;
    const std::string delimiter = "--" + std::string(boundary);
    auto at = body.find(delimiter);
    if (at == std::string_view::npos)
        throw malformed();
    while (true) {
        at += delimiter.size();
        if (body.substr(at, 2) == "--")
            return params;
        if (body.substr(at, 2) != "\r\n")
            throw malformed();
        at += 2;
        const auto head_end = body.find("\r\n\r\n", at);
        const auto next = body.find("\r\n" + delimiter, at);
        if (head_end == std::string_view::npos || next == std::string_view::npos || head_end > next)
            throw malformed();
        std::string name;
        std::string filename;
        bool has_filename = false;
        for (std::string_view head = body.substr(at, head_end - at); !head.empty();) {
            const auto line_end = head.find("\r\n");
            const std::string_view line = head.substr(0, line_end);
            head = line_end == std::string_view::npos ? std::string_view{} : head.substr(line_end + 2);
            const auto colon = line.find(':');
            if (colon == std::string_view::npos || lower(trim(line.substr(0, colon))) != "content-disposition")
                continue;
            name = attribute(line, "name");
            has_filename = line.find("filename=") != std::string_view::npos;
            filename = attribute(line, "filename");
        }
        if (name.empty())
            throw malformed();
        params.emplace_back(name, std::string(body.substr(head_end + 4, next - head_end - 4)));
        if (has_filename)
            params.emplace_back(name + ".filename", filename);
        at = next + 2;
    }
}

}  // namespace

Params form_params(std::string_view content_type, std::string_view body)
{
    const std::string type = lower(trim(content_type.substr(0, content_type.find(';'))));
    if (type == "application/x-www-form-urlencoded")
        return parse_query(body);
    if (type == "multipart/form-data") {
        const std::string boundary = attribute(content_type, "boundary");
        if (boundary.empty() || boundary.size() > 70)
            throw malformed();
        return multipart(boundary, body);
    }
    throw BadRequest{415, "a form is sent form-encoded or as multipart/form-data"};
}

}  // namespace server
