#include "platform/image_button.h"

#include "platform/data_files.h"
#include "platform/pixel_text.h"

#include <QCursor>
#include <QFile>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <optional>

namespace {
const QColor AMBER(247, 173, 0);

void draw_icon(QPainter& p, ImageButton::Icon icon, const QRectF& r)
{
    // r is a square; every shape is laid out in its 0..1 coordinates.
    auto at = [&](qreal x, qreal y) { return QPointF(r.left() + x * r.width(), r.top() + y * r.height()); };
    const qreal w = r.width();
    QPen pen(Qt::black, std::max<qreal>(1.0, w / 9.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    using I = ImageButton::Icon;
    switch (icon) {
    case I::Document: {
        QPainterPath path(at(0.2, 0.05));
        path.lineTo(at(0.6, 0.05));
        path.lineTo(at(0.82, 0.28));
        path.lineTo(at(0.82, 0.95));
        path.lineTo(at(0.2, 0.95));
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(at(0.35, 0.5), at(0.68, 0.5));
        p.drawLine(at(0.35, 0.72), at(0.68, 0.72));
        break;
    }
    case I::Folder: {
        QPainterPath path(at(0.05, 0.2));
        path.lineTo(at(0.38, 0.2));
        path.lineTo(at(0.48, 0.32));
        path.lineTo(at(0.95, 0.32));
        path.lineTo(at(0.95, 0.88));
        path.lineTo(at(0.05, 0.88));
        path.closeSubpath();
        p.setBrush(Qt::black);
        p.drawPath(path);
        break;
    }
    case I::Diskette: {
        p.setBrush(Qt::black);
        p.drawRect(QRectF(at(0.08, 0.08), at(0.92, 0.92)));
        p.setBrush(AMBER);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(at(0.3, 0.14), at(0.7, 0.4)));
        p.drawRect(QRectF(at(0.24, 0.6), at(0.76, 0.86)));
        break;
    }
    case I::Handset: {
        p.drawLine(at(0.62, 0.3), at(0.62, 0.0));  // antenna
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(at(0.28, 0.25), at(0.72, 0.98)), w * 0.06, w * 0.06);
        p.setBrush(AMBER);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(at(0.37, 0.36), at(0.63, 0.58)));
        break;
    }
    case I::Globe: {
        const QRectF circle(at(0.08, 0.08), at(0.92, 0.92));
        p.drawEllipse(circle);
        p.drawEllipse(QRectF(at(0.32, 0.08), at(0.68, 0.92)));
        p.drawLine(at(0.08, 0.5), at(0.92, 0.5));
        break;
    }
    case I::Arrows: {
        p.drawArc(QRectF(at(0.1, 0.1), at(0.9, 0.9)), 30 * 16, 150 * 16);
        p.drawArc(QRectF(at(0.1, 0.1), at(0.9, 0.9)), 210 * 16, 150 * 16);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygonF({at(0.72, 0.02), at(0.98, 0.32), at(0.66, 0.36)}));
        p.drawPolygon(QPolygonF({at(0.28, 0.98), at(0.02, 0.68), at(0.34, 0.64)}));
        break;
    }
    case I::CrossedBox:
        p.drawRect(QRectF(at(0.1, 0.1), at(0.9, 0.9)));
        p.drawLine(at(0.28, 0.28), at(0.72, 0.72));
        p.drawLine(at(0.72, 0.28), at(0.28, 0.72));
        break;
    case I::Tick:
        p.drawPolyline(QPolygonF({at(0.1, 0.55), at(0.4, 0.85), at(0.92, 0.18)}));
        break;
    case I::Magnifier:
        p.drawEllipse(QRectF(at(0.08, 0.08), at(0.62, 0.62)));
        p.drawLine(at(0.58, 0.58), at(0.92, 0.92));
        break;
    case I::Left:
    case I::Right: {
        const bool left = icon == I::Left;
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygonF({at(left ? 0.8 : 0.2, 0.12), at(left ? 0.2 : 0.8, 0.5), at(left ? 0.8 : 0.2, 0.88)}));
        break;
    }
    }
}
}  // namespace

const QCursor& hand_cursor()
{
    static const QCursor cursor = [] {
        const QString path = data_file(QStringLiteral("hand.ICO"));
        const QImage image = QFile::exists(path) ? read_image(path, "ico") : QImage();
        if (!image.isNull())
            return QCursor(QPixmap::fromImage(image), image.width() / 4, 0);  // the fingertip
        return QCursor(Qt::PointingHandCursor);
    }();
    return cursor;
}

ImageButton::ImageButton(Icon icon, const QString& word, const QString& tooltip, QWidget* parent, Ground ground)
    : QAbstractButton(parent), icon_(icon), ground_(ground)
{
    setText(word);
    setToolTip(tooltip);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
}

namespace {
// Every button of one size shares its oval: drawn once, then copied.
const QPixmap& oval_pixmap(QSize size, qreal dpr, const QColor& fill)
{
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1x%2@%3:%4").arg(size.width()).arg(size.height()).arg(dpr).arg(fill.rgb());
    auto it = cache.find(key);
    if (it == cache.end()) {
        QPixmap pixmap(size * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1.0));
        p.setBrush(fill);
        p.drawEllipse(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5));
        it = cache.insert(key, pixmap);
    }
    return *it;
}
}  // namespace

void ImageButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (ground_ == Ground::none) {
        p.setRenderHint(QPainter::Antialiasing);
        const qreal side = std::min(width(), height());
        draw_icon(p, icon_, QRectF((width() - side) / 2, (height() - side) / 2, side, side));
        return;
    }
    QColor fill = AMBER;
    if (isDown())
        fill = fill.darker(125);
    else if (!isEnabled())
        fill = QColor(150, 130, 90);
    p.drawPixmap(0, 0, oval_pixmap(size(), devicePixelRatioF(), fill));

    // The icon sits where the oval is still tall enough for it; the word takes the
    // rest of the width, which "INVERT" and "CANCEL" need nearly all of.
    const qreal h = height() - 1.0;
    const qreal side = h * 0.56;
    const QRectF icon_box(0.5 + h * 0.28, height() / 2.0 - side / 2, side, side);
    p.setRenderHint(QPainter::Antialiasing);
    draw_icon(p, icon_, icon_box);

    p.setRenderHint(QPainter::Antialiasing, false);  // the word's blocks lie on whole pixels
    const qreal text_left = icon_box.right() + h * 0.08;
    const QRectF text_box(text_left, 0, width() - 0.5 - h * 0.2 - text_left, height());
    const qreal pixel = std::max<qreal>(1.0, std::floor(h / 24.0));
    draw_pixel_text(p, text_box, text().toUpper(), pixel, Qt::black);
}

void ImageButton::mouseMoveEvent(QMouseEvent* e)
{
    setCursor(hand_cursor());
    QAbstractButton::mouseMoveEvent(e);
}

void ImageButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double-click would press the button again and click it a
    // second time; a double-click is one click, as its first press and release made it.
    e->accept();
}
