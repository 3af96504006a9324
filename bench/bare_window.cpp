// The bare Qt window that the editor's start-up is measured against: a program of its
// own that links Qt Widgets alone, started the same way as the editor's child.
#include "first_frame.h"

#include <QApplication>
#include <QLabel>
#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstFrame watcher;
    // With "text": what any window pays for its first line of text.
    QWidget* w = argc > 1 && std::strcmp(argv[1], "text") == 0 ? new QLabel(QStringLiteral("Mosaicon")) : new QWidget;
    w->resize(493, 410);
    w->installEventFilter(&watcher);
    w->show();
    return QApplication::exec();
}
