#include "main_window/main_window.h"
#include "platform/font_warmup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    FontWarmup fonts;
    QApplication app(argc, argv);
    fonts.application_ready();
    QApplication::setApplicationName(QStringLiteral("Mosaicon"));
    Module1 module1;
    MainWindow form(module1);
    form.show();
    return QApplication::exec();
}
