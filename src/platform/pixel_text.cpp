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
    for (std::size_t i = 0; i < chars.size(); ++i)
        for (int y = 0; y < pixel_font::GLYPH_H; ++y)
            for (int x = 0; x < pixel_font::GLYPH_W; ++x)
                if (pixel_font::glyph_pixel(chars[i], x, y))
                    p.fillRect(QRectF(left + (static_cast<int>(i) * (pixel_font::GLYPH_W + 1) + x) * pixel,
                                      top + y * pixel, pixel, pixel),
                               colour);
}
