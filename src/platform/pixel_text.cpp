#include "platform/pixel_text.h"

#include "model/pixel_font.h"

#include <cmath>

void draw_pixel_text(QPainter& p, const QRectF& box, const QString& text, qreal pixel, const QColor& colour)
{
    const QByteArray latin = text.toLatin1();
    const std::string_view chars(latin.constData(), static_cast<std::size_t>(latin.size()));
    const qreal w = pixel_font::text_width(chars) * pixel;
    const qreal h = pixel_font::GLYPH_H * pixel;
    // Whole device pixels keep the blocks sharp.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    auto snap = [dpr](qreal v) { return std::round(v * dpr) / dpr; };
    const qreal left = snap(box.center().x() - w / 2);
    const qreal top = snap(box.center().y() - h / 2);
    // Each row's neighbouring pixels in one fill, glyph to glyph: the window's first
    // frame draws a few hundred of them. Without antialiasing the pixels are the same.
    constexpr int ADVANCE = pixel_font::GLYPH_W + 1;
    const int columns = static_cast<int>(chars.size()) * ADVANCE;
    auto set = [&chars](int column, int y) {
        const int x = column % ADVANCE;
        return x < pixel_font::GLYPH_W && pixel_font::glyph_pixel(chars[static_cast<std::size_t>(column / ADVANCE)], x, y);
    };
    for (int y = 0; y < pixel_font::GLYPH_H; ++y)
        for (int column = 0; column < columns;) {
            if (!set(column, y)) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < columns && set(column, y))
                ++column;
            p.fillRect(QRectF(left + start * pixel, top + y * pixel, (column - start) * pixel, pixel), colour);
        }
}
