#include "platform/painted_icon_style.h"

#include "platform/program_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTimer>

namespace {
// The ">>" on the button that shows the menu entries a too narrow menu bar hides: two
// chevrons in Qt's own grey, at the 8:5 shape and sizes of Qt's picture.
QPixmap overflow_chevrons(int width, bool right_to_left)
{
    QPixmap pixmap(width, width * 5 / 8);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(width / 16.0, width / 16.0);  // laid out on a 16 x 10 grid
    if (right_to_left) {
        p.translate(16, 0);
        p.scale(-1, 1);
    }
    p.setPen(QPen(QColor(0x35, 0x36, 0x37), 1.6, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    QPainterPath path;
    for (const qreal left : {3.75, 10.25}) {
        path.moveTo(left, 0.5);
        path.lineTo(left + 3.5, 5);
        path.lineTo(left, 9.5);
    }
    p.drawPath(path);
    return pixmap;
}

QIcon chevrons_icon(bool right_to_left)
{
    QIcon icon;
    for (const int width : {8, 16, 32})
        icon.addPixmap(overflow_chevrons(width, right_to_left));
    return icon;
}

// Paints the chevrons the first time a picture of them is asked for: every menu
// bar makes its overflow button at once, but shows it only when it is too narrow.
class ChevronsEngine final : public QIconEngine {
public:
    explicit ChevronsEngine(bool right_to_left) : right_to_left_(right_to_left) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new ChevronsEngine(*this); }

private:
    const QIcon& icon()
    {
        if (icon_.isNull())
            icon_ = chevrons_icon(right_to_left_);
        return icon_;
    }

    bool right_to_left_;
    QIcon icon_;
};
}  // namespace

PaintedIconStyle::PaintedIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon PaintedIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    if (which != SP_ToolBarHorizontalExtensionButton)
        return QProxyStyle::standardIcon(which, option, widget);
    const bool right_to_left = (option ? option->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
    return QIcon(new ChevronsEngine(right_to_left));
}

void use_painted_icon_style()
{
    // By name, so that -style and QT_STYLE_OVERRIDE still choose the look.
    QApplication::setStyle(new PaintedIconStyle(QStyleFactory::create(QApplication::style()->name())));
}

void use_program_look()
{
    use_painted_icon_style();
    QApplication::setWindowIcon(program_icon());
}

namespace {
// Sets the program's window icon after the window's first paint, once that frame has
// gone to the display, or after a while if no paint comes.
class IconAfterFirstFrame final : public QObject {
public:
    explicit IconAfterFirstFrame(QWidget& window) : QObject(&window)
    {
        window.installEventFilter(this);
        QTimer::singleShot(LATEST_MS, this, &IconAfterFirstFrame::set_icon);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            QMetaObject::invokeMethod(this, &IconAfterFirstFrame::set_icon, Qt::QueuedConnection);
        return false;
    }

private:
    static constexpr int LATEST_MS = 500;
    void set_icon()
    {
        if (done_)
            return;
        done_ = true;
        parent()->removeEventFilter(this);
        QApplication::setWindowIcon(program_icon());
        deleteLater();
    }
    bool done_ = false;
};
}  // namespace

void use_program_icon_after_first_frame(QWidget& window) { new IconAfterFirstFrame(window); }
