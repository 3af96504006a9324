// What the two web windows share in their looks.
#pragma once

#include <QFont>
#include <QLabel>

// The windows' text: the platform's sans-serif at 8.25 pt, the size their
// captions were laid out for.
inline QFont web_font()
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    return font;
}

// Status texts: bold, and never read as markup (a server's words may hold "<").
inline QLabel* status_label(QWidget* window)
{
    auto* label = new QLabel(window);
    label->setTextFormat(Qt::PlainText);
    QFont font = web_font();
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}
