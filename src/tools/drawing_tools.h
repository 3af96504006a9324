// The drawing tools on the editing grid. Toggle, the default, leaves the grid's events
// to the main window's own click and drag; every other tool takes the grid's mouse
// events and turns a press, its moves and the release into one document step, showing
// a shape being dragged in an overlay meanwhile. Escape during a drag cancels it.
#pragma once

#include "model/drawing.h"
#include "tools/tool_table.h"

#include <QEvent>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class GridControl;
class GridOverlay;
class LogoDocument;
class QAction;
class QActionGroup;
class QMenu;
class QMouseEvent;
class QWidget;
class ToolStrip;
struct Services;

class DrawingTools : public QObject {
    Q_OBJECT
public:
    DrawingTools(LogoDocument& document, GridControl& grid, Services& services, QWidget* window);

    Tool tool() const { return tool_; }
    // The entries of the Tool menu, one per tool in TOOLS order, with their keys.
    const std::vector<QAction*>& actions() const { return actions_; }
    void add_menu(QMenu& edit_menu);
    ToolStrip* make_strip(QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    enum class Drag { none, stroke, shape, text_click };
    void choose(Tool tool);
    bool mouse(QEvent::Type type, const QMouseEvent& e);
    void press(drawing::Cell cell, Qt::MouseButton button, bool shift);
    void move(drawing::Cell cell, bool shift);
    void release();
    void cancel();
    // The cell under a point of the grid; off the grid, the nearest cell on it.
    drawing::Cell cell_at(QPoint p) const;
    // The shape the drag has made so far, as cells of the logo.
    logo::Bitmap shape() const;
    void show_text_at(drawing::Cell cell);
    void ask_text(drawing::Cell cell, bool set);
    const ToolInfo& info() const;

    LogoDocument& document_;
    GridControl& grid_;
    Services& services_;
    QWidget* window_;
    GridOverlay* overlay_;
    QActionGroup* group_;
    std::vector<QAction*> actions_;

    Tool tool_ = Tool::toggle;
    Drag drag_ = Drag::none;
    Qt::MouseButton button_ = Qt::NoButton;
    drawing::Cell start_, end_;  // where the drag began, and the pointer's cell now
    bool shift_ = false;
    QString text_ = QStringLiteral("TEXT");  // the text placed last, shown before a click
    std::unique_ptr<QObject> key_watch_;     // Escape and Shift, wherever they go, while a drag lasts
};
