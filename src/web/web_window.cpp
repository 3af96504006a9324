#include "web/web_window.h"

#include "dialogs/dialog_look.h"
#include "platform/grid_control.h"
#include "web/category_options.h"
#include "web/transfer.h"
#include "web/web_look.h"

#include <QCloseEvent>

WebWindow::WebWindow(Transfer& inet, const char* name, const QString& title, QWidget* parent)
    : QDialog(parent), inet_(inet)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(title);
    if (parent)
        setWindowIcon(parent->windowIcon());
    dialog_look::colour(*this);
    setFont(web_font());
}

bool WebWindow::may_request() const { return !closing_ && !inet_.executing(); }

void WebWindow::reject()
{
    closing_ = true;
    inet_.abandon();
    QDialog::reject();
}

void WebWindow::closeEvent(QCloseEvent* e)
{
    closing_ = true;
    inet_.abandon();
    QDialog::closeEvent(e);
}

void WebWindow::make_logo_grid(GridControl& grid)
{
    grid.set_rows(logo::HEIGHT);
    grid.set_cols(logo::WIDTH);
    grid.set_cell_size(23);
}

void WebWindow::fit_text(const CategoryOptions& options, std::initializer_list<const QLabel*> labels)
{
    std::vector<dialog_look::TextRoom> rooms;
    for (const QRadioButton* b : options.buttons())
        rooms.push_back(dialog_look::room_of(b));
    for (const QLabel* l : labels)
        rooms.push_back(dialog_look::room_of(l, l->width()));
    dialog_look::fit_text(*this, rooms);
}
