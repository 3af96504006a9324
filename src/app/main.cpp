#include "main_window/form1.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mosaicon"));
    Module1 module1;
    Form1 form(module1);
    form.show();
    return QApplication::exec();
}
