#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

// Draws a text in the program's pixel font, centred in box, each font pixel a square of
// side `pixel`. Blocks on whole device pixels stay crisp at any screen scale and need no
// font files.
void draw_pixel_text(QPainter& p, const QRectF& box, const QString& text, qreal pixel, const QColor& colour);
