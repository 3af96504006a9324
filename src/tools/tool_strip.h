// The tool buttons in the main window's black area: one small square per tool, amber
// for the tool in use. Each button triggers its tool's menu entry and shows its state,
// so the two always agree.
#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <vector>

class QAction;
struct ToolInfo;

class ToolButton : public QAbstractButton {
    Q_OBJECT
public:
    ToolButton(QAction& action, const ToolInfo& info, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;

private:
    QAction& action_;
    const ToolInfo& info_;
};

class ToolStrip : public QWidget {
    Q_OBJECT
public:
    // One button per entry, in order; actions[i] belongs to TOOLS[i].
    ToolStrip(const std::vector<QAction*>& actions, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
};
