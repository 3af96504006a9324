// Geometry is given in twips: 1440 to the inch, 15 to a logical pixel.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

constexpr int twips_to_px(int twips) { return (2 * twips + 15) / 30; }  // nearest pixel

inline QRect twips_rect(int left, int top, int width, int height)
{
    return {twips_to_px(left), twips_to_px(top), twips_to_px(width), twips_to_px(height)};
}
