#include "web/web_window.h"

#include "dialogs/dialog_look.h"
#include "platform/grid_control.h"
#include "web/category_options.h"
#include "web/transfer.h"
#include "web/web_look.h"

#include <QCloseEvent>
#include <QLabel>
#include <algorithm>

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

void WebWindow::set_status_label(QLabel* label)
{
    shown_status_ = label;
    status_height_ = label->height();
    window_height_ = height();
}

void WebWindow::show_status(const QString& text)
{
    shown_status_->setText(text);
    const int needed = std::max(status_height_, shown_status_->heightForWidth(shown_status_->width()));
    if (needed == shown_status_->height())
        return;
    const int below = window_height_ - shown_status_->y() - status_height_;
    shown_status_->resize(shown_status_->width(), needed);
    const int window = std::max(window_height_, shown_status_->y() + needed + below);
    if (minimumHeight() == maximumHeight())
        setFixedHeight(window);
    else if (window > height())
        resize(width(), window);
}

QString WebWindow::in_window_words(const QString& reason, FieldLabels labels)
{
    for (const auto& [key, label] : labels) {
        const QString prefix = QString::fromLatin1(key) + u' ';
        if (reason.startsWith(prefix))
            return QString::fromLatin1(label) + reason.mid(prefix.size() - 1);
    }
    return reason;
}
