#include "gallery/html.h"

#include "protocol/addresses.h"

#include <stdexcept>

namespace server::gallery {

namespace {

std::string escape(std::string_view text, bool quotes)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += quotes ? "&quot;" : "\""; break;
        case '\'': out += quotes ? "&#39;" : "'"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string escape_text(std::string_view text) { return escape(text, false); }

std::string escape_attr(std::string_view text) { return escape(text, true); }

std::string escape_url(std::string_view text) { return protocol::percent_encode(text); }

Template::Template(std::string_view source)
{
    while (!source.empty()) {
        const auto open = source.find("{{");
        if (open != 0)
            pieces_.push_back({Kind::literal, std::string(source.substr(0, open))});
        if (open == std::string_view::npos)
            break;
        const auto close = source.find("}}", open);
        if (close == std::string_view::npos)
            throw std::logic_error("a template place is not closed");
        const std::string_view place = source.substr(open + 2, close - open - 2);
        const auto blank = place.find(' ');
        if (blank == std::string_view::npos)
            throw std::logic_error("a template place needs a kind and a name");
        const std::string_view kind = place.substr(0, blank);
        const std::string name(place.substr(blank + 1));
        if (kind == "text")
            pieces_.push_back({Kind::text, name});
        else if (kind == "attr")
            pieces_.push_back({Kind::attr, name});
        else if (kind == "url")
            pieces_.push_back({Kind::url, name});
        else if (kind == "html")
            pieces_.push_back({Kind::html, name});
        else
            throw std::logic_error("unknown template place " + std::string(kind));
        source.remove_prefix(close + 2);
    }
}

void Template::render(std::string& out, Values values) const
{
    for (const Piece& piece : pieces_) {
        if (piece.kind == Kind::literal) {
            out += piece.text;
            continue;
        }
        const std::pair<std::string_view, std::string_view>* found = nullptr;
        for (const auto& value : values)
            if (value.first == piece.text)
                found = &value;
        if (!found)
            throw std::logic_error("no value for template place " + piece.text);
        switch (piece.kind) {
        case Kind::text: out += escape_text(found->second); break;
        case Kind::attr: out += escape_attr(found->second); break;
        case Kind::url: out += escape_url(found->second); break;
        default: out += found->second;
        }
    }
}

std::string Template::render(Values values) const
{
    std::string out;
    render(out, values);
    return out;
}

}  // namespace server::gallery
