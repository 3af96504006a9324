// What the two web windows share in their looks.
#pragma once

#include <QFont>
#include <QLabel>

// Status texts: bold, in the platform's sans-serif at 8.25 pt.
inline QLabel* status_label(QWidget* window)
{
    auto* label = new QLabel(window);
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}
