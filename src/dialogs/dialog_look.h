// What the program's dialogs share: their colours, their frame and how their
// controls are placed.
#pragma once

#include "platform/twips.h"

#include <QColor>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QWidget>
#include <vector>

namespace dialog_look {

inline const QColor BACKGROUND(247, 173, 0);

// Amber window, white lists and name box.
inline void colour(QWidget& window)
{
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, BACKGROUND);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::black);
    window.setPalette(pal);
    window.setAutoFillBackground(true);
}

// A small dialog under its given name: fixed single border, no minimise or maximise
// button, the owner's icon, a client area of the given twips.
inline void fixed_frame(QDialog& dialog, const char* name, const QString& title, int width, int height)
{
    dialog.setObjectName(QString::fromLatin1(name));
    dialog.setWindowTitle(title);
    if (QWidget* owner = dialog.parentWidget())
        dialog.setWindowIcon(owner->windowIcon());
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog.setFixedSize(twips_to_px(width), twips_to_px(height));
    colour(dialog);
}

// The places were measured for a narrower font than this platform's may be: the
// window's font shrinks until every text shows whole within the room it has.
struct TextRoom {
    QString text;
    int width, height;
    int flags;  // alignment, wrapping and mnemonics, as the control draws the text
};
// A label's text within the width given for it (wrapped where the label wraps) and its own height.
inline TextRoom room_of(const QLabel* label, int width)
{
    return {label->text(), width, label->height(), int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0)};
}
// An option button's text on one line beside its indicator.
inline TextRoom room_of(const QRadioButton* button)
{
    const QStyle* style = button->style();
    const int indicator = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                          style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
    return {button->text(), button->width() - indicator, button->height(), int(Qt::TextShowMnemonic)};
}
inline void fit_text(QWidget& window, const std::vector<TextRoom>& rooms)
{
    const auto fits = [&rooms](const QFont& font) {
        const QFontMetrics metrics(font);
        for (const TextRoom& room : rooms) {
            const QRect needed = metrics.boundingRect(QRect(0, 0, room.width, 4 * room.height), room.flags, room.text);
            if (needed.width() > room.width || needed.height() > room.height)
                return false;
        }
        return true;
    };
    QFont font = window.font();
    while (!fits(font) && font.pointSizeF() > 6)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    window.setFont(font);
}

// A control at its place, under its given name.
inline void place(QWidget* w, const char* name, int left, int top, int width, int height)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(twips_rect(left, top, width, height));
}

}  // namespace dialog_look
