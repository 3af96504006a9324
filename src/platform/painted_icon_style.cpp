#include "platform/painted_icon_style.h"

#include "platform/data_files.h"

#include <QApplication>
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
}  // namespace

PaintedIconStyle::PaintedIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon PaintedIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    if (which != SP_ToolBarHorizontalExtensionButton)
        return QProxyStyle::standardIcon(which, option, widget);
    const bool right_to_left = (option ? option->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
    QIcon icon;
    for (const int width : {8, 16, 32})
        icon.addPixmap(overflow_chevrons(width, right_to_left));
    return icon;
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
