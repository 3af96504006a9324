// Form1's file procedures: open_logo, paintlogo, save_logo and the two file dialogs.
#include "main_window/form1.h"

#include "platform/guards.h"

#include <QDir>

void Form1::open_logo()
{
    if (!module1.logo_path.contains(QDir::separator()))
        module1.logo_path = QCoreApplication::applicationDirPath() + QDir::separator() + module1.logo_path;
    if (module1.logo_name == QStringLiteral("new_logo"))
        clear_grids();
    else
        paintlogo();
    update_caption();
}

void Form1::paintlogo(PaintFrom)
{
    Hourglass busy;
    clear_grids();
    RedrawOff off1(*MSFlexGrid1);
    RedrawOff off2(*MSFlexGrid2);
    const std::string bits = module1.logo_bits.toStdString();
    for (int y = 0; y < logo::HEIGHT; ++y)
        for (int x = 0; x < logo::WIDTH; ++x)
            if (logo::bit_is_set(bits, x, y))
                set_pixel(y, x, logo::SET_COLOUR);
    update_caption();
}

void Form1::save_logo() { update_caption(); }

void Form1::openlogo_1() {}
void Form1::savelogo_1() {}
