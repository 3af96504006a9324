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
// window icon. The editor's start sets the same two, the icon as below.
void use_program_look();

// For the editor's start, in place of the icon half of use_program_look: the program's
// window icon once `window` has drawn its first frame. The icon's eight sizes are drawn,
// converted and handed to the display whole, which the window's first frame need not
// wait for. A window that draws nothing (one started minimised) gets the icon a moment
// later all the same.
void use_program_icon_after_first_frame(QWidget& window);
