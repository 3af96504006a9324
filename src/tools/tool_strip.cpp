#include "tools/tool_strip.h"

#include "platform/image_button.h"
#include "platform/pixel_text.h"
#include "platform/twips.h"
#include "tools/tool_table.h"

#include <QAction>
#include <QEnterEvent>
#include <QPainter>

namespace {
const QColor AMBER(247, 173, 0);
const QColor DARK(40, 40, 40);
const QColor GREY(120, 120, 120);
constexpr int BUTTON = 24;  // pixels, square
constexpr int GAP = 4;
constexpr int LABEL = 12;  // room for the strip's name above the buttons
}  // namespace

ToolButton::ToolButton(QAction& action, const ToolInfo& info, QWidget* parent)
    : QAbstractButton(parent), action_(action), info_(info)
{
    setObjectName(QString::fromLatin1(info.name) + QStringLiteral("_b"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);  // the icon lights up under the pointer
    setFixedSize(BUTTON, BUTTON);
    setToolTip(action.text().remove(QLatin1Char('&')) + QStringLiteral(" (") +
               action.shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')'));
    connect(this, &QAbstractButton::clicked, &action, &QAction::trigger);
    connect(&action, &QAction::changed, this, qOverload<>(&QWidget::update));
}

void ToolButton::enterEvent(QEnterEvent* e)
{
    // Taken when the pointer first comes, so that a window never pointed at never reads
    // the cursor's file.
    setCursor(hand_cursor());
    QAbstractButton::enterEvent(e);
}

void ToolButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(action_.isChecked() ? AMBER : DARK);
    p.drawRoundedRect(rect(), 4, 4);
    const int block = 2, side = 9 * block;
    const QPoint origin((width() - side) / 2, (height() - side) / 2);
    const QColor ink = action_.isChecked() ? Qt::black : (underMouse() ? AMBER : GREY);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            if (info_.icon[static_cast<std::size_t>(y)][x] == '#')
                p.fillRect(origin.x() + x * block, origin.y() + y * block, block, block, ink);
}

ToolStrip::ToolStrip(const std::vector<QAction*>& actions, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tool_strip"));
    for (std::size_t i = 0; i < actions.size(); ++i) {
        auto* b = new ToolButton(*actions[i], TOOLS[i], this);
        b->move(static_cast<int>(i) * (BUTTON + GAP), LABEL);
    }
    setFixedSize(static_cast<int>(actions.size()) * (BUTTON + GAP) - GAP, LABEL + BUTTON);
}

void ToolStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    draw_pixel_text(p, QRectF(0, 0, width(), LABEL - 3), QStringLiteral("TOOLS"), 1, GREY);
}
