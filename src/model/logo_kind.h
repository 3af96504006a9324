// The kinds of logo the phones show, each with the size a new one has and what it
// carries beside its pixels. The operator logo is the default kind.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace logo {

// The largest picture any kind holds (a startup logo of the largest screens).
inline constexpr int MAX_WIDTH = 96;
inline constexpr int MAX_HEIGHT = 65;

constexpr bool size_fits(int width, int height)
{
    return width >= 1 && width <= MAX_WIDTH && height >= 1 && height <= MAX_HEIGHT;
}

enum class Kind { operator_logo, caller_logo, startup_logo, picture_message };

struct KindInfo {
    Kind kind;
    std::string_view word;   // "operator": the command line's and the outbox's word
    std::string_view title;  // "Operator logo": menus, captions, messages
    int width;               // a new logo of the kind
    int height;
    // A startup logo takes the size of the phone's screen; the others have one size.
    bool any_size;
};

inline constexpr std::array<KindInfo, 4> KINDS{{
    {Kind::operator_logo, "operator", "Operator logo", 72, 14, false},
    {Kind::caller_logo, "caller", "Caller group logo", 72, 14, false},
    {Kind::startup_logo, "startup", "Startup logo", 84, 48, true},
    {Kind::picture_message, "picture", "Picture message", 72, 28, false},
}};

constexpr const KindInfo& kind_info(Kind kind) { return KINDS[static_cast<std::size_t>(kind)]; }

// The kind of a word as kind_info spells it ("caller"); none for any other word.
constexpr std::optional<Kind> kind_named(std::string_view word)
{
    for (const auto& k : KINDS)
        if (k.word == word)
            return k.kind;
    return std::nullopt;
}

// Whether a picture of this size can be a logo of the kind.
constexpr bool kind_holds(Kind kind, int width, int height)
{
    const auto& k = kind_info(kind);
    return k.any_size ? size_fits(width, height) : width == k.width && height == k.height;
}

// Caller groups are numbered 1 to 5, as the phones number them.
inline constexpr int CALLER_GROUPS = 5;
constexpr bool is_caller_group(int group) { return group >= 1 && group <= CALLER_GROUPS; }

// What a logo carries beside its pixels; each kind uses its own part.
struct LogoDetails {
    int caller_group = 1;      // caller group logo
    std::string group_name;    // caller group logo: the group's name in the phone
    std::string message_text;  // picture message: the text sent with the picture
    bool operator==(const LogoDetails&) const = default;
};

}  // namespace logo
