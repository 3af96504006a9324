// What the program's dialogs share: their colours, their frame and how their
// controls are placed.
#pragma once

#include "platform/twips.h"

#include <QColor>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <initializer_list>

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
// window's font shrinks until every label shows its whole text within the width
// given for it (wrapped where the label wraps) and its own height.
struct LabelRoom {
    const QLabel* label;
    int width;
};
inline void fit_text(QWidget& window, std::initializer_list<LabelRoom> labels)
{
    const auto fits = [&labels](const QFont& font) {
        const QFontMetrics metrics(font);
        for (const LabelRoom& room : labels) {
            const int flags = int(room.label->alignment()) | (room.label->wordWrap() ? Qt::TextWordWrap : 0);
            const QRect needed = metrics.boundingRect(QRect(0, 0, room.width, 4 * room.label->height()), flags,
                                                      room.label->text());
            if (needed.width() > room.width || needed.height() > room.label->height())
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
