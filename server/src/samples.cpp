#include "samples.h"

#include "model/logo.h"
#include "model/pixel_font.h"
#include "protocol.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace server {

namespace {

// 7 x 7 pictures, bit 6 the leftmost pixel.
struct Icon {
    std::string_view name;
    std::array<std::uint8_t, 7> rows;
};

constexpr Icon STAR{"Star", {0x08, 0x08, 0x7F, 0x3E, 0x1C, 0x36, 0x63}};
constexpr Icon HEART{"Heart", {0x36, 0x7F, 0x7F, 0x7F, 0x3E, 0x1C, 0x08}};
constexpr Icon PHONE{"Phone", {0x40, 0x40, 0x7C, 0x44, 0x7C, 0x54, 0x7C}};
constexpr Icon FLOWER{"Flower", {0x1C, 0x36, 0x1C, 0x08, 0x2A, 0x1C, 0x08}};
constexpr Icon LIPS{"Lips", {0x00, 0x36, 0x7F, 0x41, 0x3E, 0x1C, 0x00}};
constexpr Icon BALL{"Ball", {0x1C, 0x3E, 0x6B, 0x77, 0x6B, 0x3E, 0x1C}};
constexpr Icon FACE{"Face", {0x3E, 0x41, 0x55, 0x41, 0x5D, 0x41, 0x3E}};

struct Theme {
    std::string_view category;
    std::string_view tags;  // the words the editor's tooltips suggest for it
    const Icon& icon;
    std::array<std::string_view, 10> words;
};

const Theme THEMES[] = {
    {"Party", "party drink fun faces people", STAR,
     {"PARTY", "DISCO", "CHEERS", "FUN", "BEER", "DANCE", "RAVE", "FRIDAY", "CLUB", "DJ"}},
    {"Love", "love names", HEART,
     {"LOVE", "KISS", "HUGS", "SWEET", "ANNA", "MARIA", "ROMEO", "JULIA", "ANGEL", "XOXO"}},
    {"Mobile", "mobile operators nokia phones", PHONE,
     {"NOKIA", "GSM", "HELLO", "SMS", "CALL ME", "ROAMING", "3310", "5110", "6210", "ONLINE"}},
    {"Nature", "nature animals flowers pets", FLOWER,
     {"SUN", "RAIN", "TIGER", "CAT", "DOG", "BIRDS", "SPRING", "SNOW", "FOREST", "OCEAN"}},
    {"Erotica", "erotica", LIPS,
     {"HOT", "SEXY", "BABE", "FLIRT", "WINK", "TEASE", "DESIRE", "PASSION", "TEMPT", "KISS ME"}},
    {"Sport", "sport company music", BALL,
     {"GOAL", "TENNIS", "RACING", "SKI", "HOCKEY", "RUN", "GYM", "CHAMPION", "BIKE", "SURF"}},
    {"Other", "other", FACE,
     {"HI", "WELCOME", "COOL", "SMILE", "HOME", "WORK", "BUSY", "OK", "2000", "MY PHONE"}},
};

class Canvas {
public:
    void set(int x, int y) { logo_.set_pixel(x, y); }

    static int text_width(std::string_view text, int scale) { return pixel_font::text_width(text, scale); }

    // Draws text with its top edge at row y, centred between the columns left and right.
    void text(std::string_view s, int y, int scale, int left = 0, int right = logo::WIDTH)
    {
        pixel_font::draw_text(logo_, s, left + (right - left - text_width(s, scale)) / 2, y, scale);
    }

    void icon(const Icon& icon, int x, int y)
    {
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 7; ++col)
                if (icon.rows[static_cast<std::size_t>(row)] & (0x40 >> col))
                    set(x + col, y + row);
    }

    void frame()
    {
        for (int x = 0; x < logo::WIDTH; ++x) {
            set(x, 0);
            set(x, logo::HEIGHT - 1);
        }
        for (int y = 0; y < logo::HEIGHT; ++y) {
            set(0, y);
            set(logo::WIDTH - 1, y);
        }
    }

    void invert() { logo_.invert(); }

    std::string hex() const { return logo_.hex(); }

private:
    logo::Bitmap logo_;
};

// "CALL ME" becomes "CallMe".
std::string title_name(std::string_view word)
{
    std::string name;
    bool start = true;
    for (char c : word) {
        if (c == ' ') {
            start = true;
            continue;
        }
        name += (start || c < 'A' || c > 'Z') ? c : static_cast<char>(c - 'A' + 'a');
        start = false;
    }
    return name;
}

std::string lower_words(std::string_view word)
{
    std::string s(word);
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::vector<LogoRow> sample_logos(std::int64_t created)
{
    constexpr int TEXT_TOP = (logo::HEIGHT - pixel_font::GLYPH_H) / 2;
    std::vector<LogoRow> rows;
    for (const auto& theme : THEMES) {
        const int category = category_index(theme.category).value();
        const auto add = [&](const std::string& name, const std::string& style, std::string_view word,
                             const Canvas& canvas) {
            LogoRow row;
            row.category = category;
            row.uploader = "Mosaicon";
            row.name = name;
            row.keywords = lower_words(word) + " " + std::string(theme.tags) + (style.empty() ? "" : " " + style);
            row.hex = canvas.hex();
            row.created = created;
            rows.push_back(std::move(row));
        };
        for (const auto word : theme.words) {
            const std::string name = title_name(word);

            Canvas plain;
            plain.text(word, TEXT_TOP, 1);
            add(name, "", word, plain);

            Canvas negative = plain;
            negative.invert();
            add(name + "Neg", "negative", word, negative);

            // Doubled letters fill the whole height when the word is short enough.
            Canvas large;
            if (Canvas::text_width(word, 2) <= logo::WIDTH) {
                large.text(word, 0, 2);
                add(name + "Big", "big", word, large);
            } else {
                large.text(word, TEXT_TOP, 1);
                large.frame();
                add(name + "Box", "box", word, large);
            }

            constexpr int ICON_SPACE = 11;
            if (Canvas::text_width(word, 1) <= logo::WIDTH - 2 * ICON_SPACE) {
                Canvas decorated;
                decorated.icon(theme.icon, 2, TEXT_TOP);
                decorated.icon(theme.icon, logo::WIDTH - 9, TEXT_TOP);
                decorated.text(word, TEXT_TOP, 1, ICON_SPACE, logo::WIDTH - ICON_SPACE);
                add(name + std::string(theme.icon.name), lower_words(theme.icon.name), word, decorated);
            }
        }
    }
    return rows;
}

}  // namespace server
