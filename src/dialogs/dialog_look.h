// What the program's dialogs share: their colours, their frame and how their
// controls are placed.
#pragma once

#include "platform/twips.h"

#include <QColor>
#include <QDialog>
#include <QLineEdit>
#include <QWidget>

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

// A control at its place, under its given name.
inline void place(QWidget* w, const char* name, int left, int top, int width, int height)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(twips_rect(left, top, width, height));
}

}  // namespace dialog_look
