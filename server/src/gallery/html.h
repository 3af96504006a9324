// HTML made from templates, with every value escaped for where it stands. A
// template marks each place as {{text NAME}} (element text), {{attr NAME}} (inside
// a double-quoted attribute), {{url NAME}} (one component of a link, inside an
// attribute) or {{html NAME}} (markup made by another template, not escaped).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server::gallery {

std::string escape_text(std::string_view text);
std::string escape_attr(std::string_view text);
// Percent-encodes all but letters, digits and "-._~"; safe in an attribute as it is.
std::string escape_url(std::string_view text);

class Template {
public:
    // Throws std::logic_error on a malformed place or an unknown kind.
    explicit Template(std::string_view source);

    using Values = std::initializer_list<std::pair<std::string_view, std::string_view>>;
    // Every name the template uses must be given; appends to out.
    void render(std::string& out, Values values) const;
    std::string render(Values values) const;

private:
    enum class Kind { literal, text, attr, url, html };
    struct Piece {
        Kind kind;
        std::string text;  // the literal, or the value's name
    };
    std::vector<Piece> pieces_;
};

}  // namespace server::gallery
