// The bare Qt window that the editor's start-up is measured against (bench_startup):
// a program of its own that links Qt Widgets alone and shows one empty window the
// size of the editor's.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.resize(493, 410);
    w.show();
    return QApplication::exec();
}
