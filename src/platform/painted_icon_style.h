// The style Qt picks (Fusion unless the user or the desktop asks for another), with
// the one standard icon that a window asks for while it is built painted here. Qt's
// own comes from a file by QIcon::addFile, whose image reader guesses the format and
// so loads every image format plugin: a large share of the editor's start-up.
#pragma once

#include <QProxyStyle>

class PaintedIconStyle : public QProxyStyle {
public:
    // Takes ownership of base; null means the desktop's style.
    explicit PaintedIconStyle(QStyle* base = nullptr);

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Puts the painted icons over the style the application would use. Call before the
// first window is built: every menu bar asks for its overflow button's icon at once.
void use_painted_icon_style();

// What every window of the program looks like: the style above and the program's
// window icon. The editor's start-up, its benchmark and its test set it alike.
void use_program_look();
