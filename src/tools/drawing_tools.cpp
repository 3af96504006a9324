#include "tools/drawing_tools.h"

#include "dialogs/text_dialog.h"
#include "document/logo_document.h"
#include "platform/grid_control.h"
#include "platform/seams.h"
#include "tools/grid_overlay.h"
#include "tools/tool_strip.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>
#include <functional>

using drawing::Cell;

namespace {
// Keys anywhere in the program while a drag lasts: the pointer may have left the grid,
// and the keyboard focus is wherever it was.
class KeyWatch final : public QObject {
public:
    explicit KeyWatch(std::function<bool(const QKeyEvent&)> key) : key_(std::move(key)) { qApp->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        return (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && key_(static_cast<QKeyEvent&>(*e));
    }

private:
    std::function<bool(const QKeyEvent&)> key_;
};
}  // namespace

DrawingTools::DrawingTools(LogoDocument& document, GridControl& grid, Services& services, QWidget* window)
    : QObject(window), document_(document), grid_(grid), services_(services), window_(window),
      overlay_(new GridOverlay(grid)), group_(new QActionGroup(this))
{
    for (const ToolInfo& t : TOOLS) {
        auto* a = new QAction(QString::fromLatin1(t.caption), window);
        a->setObjectName(QString::fromLatin1(t.name));
        a->setShortcut(QKeySequence(t.key));
        a->setCheckable(true);
        a->setChecked(t.tool == Tool::toggle);
        group_->addAction(a);
        connect(a, &QAction::triggered, this, [this, tool = t.tool] { choose(tool); });
        actions_.push_back(a);
    }
    grid.installEventFilter(this);
    key_watch_ = std::make_unique<KeyWatch>([this](const QKeyEvent& k) {
        if (drag_ == Drag::none)
            return false;
        if (k.key() == Qt::Key_Escape) {
            if (k.type() == QEvent::KeyPress)
                cancel();
            return true;
        }
        if (k.key() == Qt::Key_Shift && drag_ == Drag::shape)
            move(end_, k.type() == QEvent::KeyPress);  // the constraint follows the key at once
        return false;
    });
}

void DrawingTools::add_menu(QMenu& edit_menu)
{
    QMenu* menu = edit_menu.addMenu(QStringLiteral("&Tool"));
    menu->setObjectName(QStringLiteral("tool_menu"));
    for (QAction* a : actions_)
        menu->addAction(a);
}

ToolStrip* DrawingTools::make_strip(QWidget* parent) { return new ToolStrip(actions_, parent); }

const ToolInfo& DrawingTools::info() const
{
    return *std::find_if(TOOLS.begin(), TOOLS.end(), [this](const ToolInfo& t) { return t.tool == tool_; });
}

void DrawingTools::choose(Tool tool)
{
    cancel();
    tool_ = tool;
    overlay_->clear();
    if (tool == Tool::toggle)
        grid_.unsetCursor();
    else
        grid_.setCursor(Qt::CrossCursor);
}

bool DrawingTools::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != &grid_ || tool_ == Tool::toggle)
        return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return mouse(e->type(), static_cast<QMouseEvent&>(*e));
    case QEvent::Leave:
        if (drag_ == Drag::none)
            overlay_->clear();  // the text shown before a click
        return false;
    default:
        return false;
    }
}

bool DrawingTools::mouse(QEvent::Type type, const QMouseEvent& e)
{
    const Cell cell = cell_at(e.position().toPoint());
    const bool shift = e.modifiers().testFlag(Qt::ShiftModifier);
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (drag_ == Drag::none && (e.button() == Qt::LeftButton || e.button() == Qt::RightButton))
            press(cell, e.button(), shift);
        return true;
    case QEvent::MouseMove:
        if (drag_ != Drag::none)
            move(cell, shift);
        else if (tool_ == Tool::text)
            show_text_at(cell);
        return true;
    default:
        // A release that ends no drag of ours may end the toggle drag it began with.
        if (drag_ == Drag::none)
            return false;
        if (e.button() == button_) {
            move(cell, shift);
            release();
        }
        return true;
    }
}

void DrawingTools::press(Cell cell, Qt::MouseButton button, bool shift)
{
    const bool set = button == Qt::LeftButton;
    button_ = button;
    start_ = end_ = cell;
    shift_ = shift;
    switch (tool_) {
    case Tool::toggle:
        return;
    case Tool::pencil:
        drag_ = Drag::stroke;
        document_.begin_stroke();
        document_.stroke_pixel(cell.x, cell.y, set);
        break;
    case Tool::fill: {
        logo::Bitmap after = document_.bitmap();
        drawing::paint(after, drawing::region(after, cell), set);
        document_.apply(QString::fromLatin1(info().step), after);
        return;
    }
    case Tool::text:
        drag_ = Drag::text_click;
        break;
    default:
        drag_ = Drag::shape;
        overlay_->show_cells(shape(), set);
    }
}

void DrawingTools::move(Cell cell, bool shift)
{
    const bool set = button_ == Qt::LeftButton;
    if (drag_ == Drag::stroke) {
        // Every cell between two reported positions: a fast pointer leaves no gaps.
        const logo::Bitmap between = drawing::line(end_, cell, document_.bitmap().size());
        for (int y = 0; y < between.height(); ++y)
            for (int x = 0; x < between.width(); ++x)
                if (between.pixel(x, y))
                    document_.stroke_pixel(x, y, set);
    }
    end_ = cell;
    shift_ = shift;
    if (drag_ == Drag::shape)
        overlay_->show_cells(shape(), set);
}

void DrawingTools::release()
{
    const bool set = button_ == Qt::LeftButton;
    const Drag drag = std::exchange(drag_, Drag::none);
    const QString step = QString::fromLatin1(info().step);
    const Cell start = start_, end = end_;
    const logo::Bitmap cells = shape();
    overlay_->clear();
    switch (drag) {
    case Drag::stroke:
        document_.commit_stroke(step);
        break;
    case Drag::shape: {
        logo::Bitmap after = document_.bitmap();
        drawing::paint(after, cells, set);
        document_.apply(step, after);
        break;
    }
    case Drag::text_click:
        // A click: pressed and released in one cell.
        if (start == end)
            ask_text(start, set);
        break;
    case Drag::none:
        break;
    }
}

void DrawingTools::cancel()
{
    if (drag_ == Drag::stroke)
        document_.cancel_stroke();
    drag_ = Drag::none;
    overlay_->clear();
}

Cell DrawingTools::cell_at(QPoint p) const
{
    const QRect cells = grid_.cell_rect(0, 0).united(grid_.cell_rect(grid_.rows() - 1, grid_.cols() - 1));
    const QPoint on(std::clamp(p.x(), cells.left(), cells.right()), std::clamp(p.y(), cells.top(), cells.bottom()));
    int row = 0, col = 0;
    grid_.cell_at(on, row, col);
    return {col, row};
}

logo::Bitmap DrawingTools::shape() const
{
    const logo::Size size = document_.bitmap().size();
    switch (tool_) {
    case Tool::line:
        return drawing::line(start_, shift_ ? drawing::constrain_45(start_, end_) : end_, size);
    case Tool::rectangle:
        return drawing::rectangle(start_, shift_ ? drawing::constrain_square(start_, end_) : end_, size);
    case Tool::filled_rectangle:
        return drawing::filled_rectangle(start_, shift_ ? drawing::constrain_square(start_, end_) : end_, size);
    case Tool::ellipse:
        return drawing::ellipse(start_, shift_ ? drawing::constrain_square(start_, end_) : end_, size);
    default:
        return logo::Bitmap(size);
    }
}

void DrawingTools::show_text_at(Cell cell)
{
    overlay_->show_cells(drawing::text(text_.toLatin1().toStdString(), cell, document_.bitmap().size()), true);
}

void DrawingTools::ask_text(Cell cell, bool set)
{
    TextDialog dialog(text_, window_);
    services_.modal->run(dialog);
    const QString text = dialog.text();
    if (text.isEmpty())
        return;
    text_ = text;
    logo::Bitmap after = document_.bitmap();
    drawing::paint(after, drawing::text(text.toLatin1().toStdString(), cell, after.size()), set);
    document_.apply(QString::fromLatin1(info().step), after);
}
