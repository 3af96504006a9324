// A 5 x 7 capital pixel font of our own, for the words on image buttons and the
// window's title art. Blocks stay crisp at any screen scale and need no font files.
#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>

namespace pixel_font {

inline constexpr int GLYPH_W = 5;
inline constexpr int GLYPH_H = 7;

// Width in font pixels of a text, one blank column between letters.
int text_width(const QString& text);

// Whether the font pixel (x, y) of a character is set; unknown characters are blank.
bool glyph_pixel(QChar c, int x, int y);

// Draws the text centred in box, each font pixel a square of side `pixel`.
void draw(QPainter& p, const QRectF& box, const QString& text, qreal pixel, const QColor& colour);

}  // namespace pixel_font
