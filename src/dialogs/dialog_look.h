// What the two file dialogs share: their colours and how their controls are placed.
#pragma once

#include "platform/twips.h"

#include <QColor>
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

// A control at its place, under its given name.
inline void place(QWidget* w, const char* name, int left, int top, int width, int height)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(twips_rect(left, top, width, height));
}

}  // namespace dialog_look
