#include "platform/program_icon.h"

#include "model/pixel_font.h"

#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <array>
#include <cmath>

namespace {
// The M of the editor's pixel font, with a clear column either side: a square of cells.
constexpr int CELLS = pixel_font::GLYPH_W + 2;
static_assert(CELLS == pixel_font::GLYPH_H);
constexpr QRgb AMBER = qRgb(247, 173, 0);
constexpr QRgb DARK = qRgb(40, 40, 40);
constexpr QRgb BLACK = qRgb(0, 0, 0);
constexpr std::array<int, 8> SIZES = {16, 22, 24, 32, 48, 64, 128, 256};

// The drawing of tools/make_icons.py, rule for rule.
QImage icon_image(int size)
{
    int cell = std::max(2, static_cast<int>(std::lround(size * 0.86 / CELLS)));
    while (cell * CELLS > size)
        --cell;
    const int gap = cell >= 4 ? static_cast<int>(std::lround(cell / 6.0)) : 0;
    const int offset = (size - cell * CELLS + gap) / 2;
    // A square with rounded corners, in whole pixels.
    const auto r = static_cast<double>(size / 8);
    auto inside_tile = [size, r](int x, int y) {
        const double cx = std::clamp(x + 0.5, r, size - r);
        const double cy = std::clamp(y + 0.5, r, size - r);
        return (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r;
    };
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x)
            row[x] = inside_tile(x, y) ? BLACK : 0;
    }
    for (int row = 0; row < CELLS; ++row)
        for (int c = 0; c < CELLS; ++c) {
            const QRgb colour = pixel_font::glyph_pixel('M', c - 1, row) ? AMBER : DARK;
            for (int y = offset + row * cell; y < offset + (row + 1) * cell - gap; ++y)
                std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)) + offset + c * cell, cell - gap, colour);
        }
    return image;
}

// The largest drawn size that fits in the one asked for, or the smallest.
int fitting_side(QSize size)
{
    int side = SIZES.front();
    for (int s : SIZES)
        if (s <= std::min(size.width(), size.height()))
            side = s;
    return side;
}

// Draws a size when it is asked for and keeps none: the window system takes every size
// once, and eight kept pictures would stay in memory for the program's life.
class ProgramIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const QImage image = icon_image(fitting_side(size));
        const QSize wanted = actualSize(size, mode, state);
        return QPixmap::fromImage(image.size() == wanted ? image
                                                         : image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = fitting_side(size);
        const QSize drawn(side, side);
        return side <= std::min(size.width(), size.height()) ? drawn : drawn.scaled(size, Qt::KeepAspectRatio);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int s : SIZES)
            sizes << QSize(s, s);
        return sizes;
    }
    QIconEngine* clone() const override { return new ProgramIconEngine; }
    QString key() const override { return QStringLiteral("mosaicon"); }
};
}  // namespace

QIcon program_icon() { return QIcon(new ProgramIconEngine); }
