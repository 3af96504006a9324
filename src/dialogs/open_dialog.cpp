#include "dialogs/open_dialog.h"

#include "dialogs/dialog_look.h"
#include "files/pictures.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>

OpenDialog::OpenDialog(const QString& folder, QWidget* parent) : QDialog(parent), start_folder_(folder)
{
    using dialog_look::place;
    setObjectName(QStringLiteral("open_form"));
    setWindowTitle(QStringLiteral("Open from file"));
    if (parent)
        setWindowIcon(parent->windowIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    dialog_look::colour(*this);
    resize(twips_to_px(6420), twips_to_px(4890));

    drive_list_ = new DriveList(this);
    place(drive_list_, "Drive1", 105, 120, 2520, 315);
    folder_list_ = new FolderList(this);
    place(folder_list_, "Dir1", 90, 525, 2520, 3465);
    file_list_ = new FileList(this);
    place(file_list_, "File1", 2700, 105, 3540, 3015);
    name_box_ = new QLineEdit(this);
    place(name_box_, "Text1", 2715, 3240, 3525, 330);
    name_box_->installEventFilter(this);
    type_list_ = new QComboBox(this);
    place(type_list_, "Combo1", 2715, 3675, 3540, 315);
    QStringList every;
    for (const files::Format& f : files::formats()) {
        type_list_->addItem(f.open_label, f.pattern());
        every << f.pattern();
    }
    type_list_->addItem(QStringLiteral("All logo files"), every.join(u' '));

    preview_grid_ = new GridControl(this);
    place(preview_grid_, "MSFlexGrid2", 225, 4215, 2235, 495);
    preview_grid_->set_rows(logo::HEIGHT);
    preview_grid_->set_cols(logo::WIDTH);
    preview_grid_->set_back_colour(Qt::white);
    // At two screen pixels a cell, lines would hide the picture: they take the cells' colour.
    preview_grid_->set_grid_colour(Qt::white);

    cancel_button_ = new ImageButton(ImageButton::Icon::CrossedBox, QStringLiteral("Cancel"), QStringLiteral("Cancel"), this);
    place(cancel_button_, "cancel_b", 3915, 4275, 990, 360);
    open_button_ = new ImageButton(ImageButton::Icon::Folder, QStringLiteral("Open"), QStringLiteral("Open logo"), this);
    place(open_button_, "open_b", 5115, 4275, 990, 360);

    connect(drive_list_, &DriveList::changed, this, &OpenDialog::drive_changed);
    connect(folder_list_, &FolderList::changed, this, &OpenDialog::folder_changed);
    connect(type_list_, &QComboBox::activated, this, &OpenDialog::type_chosen);
    connect(file_list_, &FileList::selected, this, &OpenDialog::file_selected);
    connect(file_list_, &FileList::double_clicked, this, &OpenDialog::file_double_clicked);
    connect(cancel_button_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(open_button_, &QAbstractButton::clicked, this, &OpenDialog::open_clicked);
    connect(name_box_, &QLineEdit::returnPressed, this, &OpenDialog::open_clicked);

    load();
}

void OpenDialog::load()
{
    folder_list_->set_path(start_folder_);
    preview_grid_->set_cell_size(30);
    type_list_->setCurrentIndex(0);
    file_list_->set_pattern(type_list_->currentData().toString());
}

void OpenDialog::drive_changed() { folder_list_->set_path(drive_list_->drive_folder()); }

void OpenDialog::folder_changed()
{
    file_list_->set_path(folder_list_->path());
    name_box_->clear();
}

void OpenDialog::type_chosen()
{
    file_list_->set_pattern(type_list_->currentData().toString());
    name_box_->clear();
}

void OpenDialog::file_selected()
{
    name_box_->setText(file_list_->file_name());
    preview();
}

void OpenDialog::file_double_clicked()
{
    name_box_->setText(file_list_->file_name());
    open_now(false);
}

void OpenDialog::open_clicked() { open_now(true); }

bool OpenDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == name_box_ && e->type() == QEvent::MouseButtonDblClick)
        open_now(false);
    return QDialog::eventFilter(watched, e);
}

QString OpenDialog::composed_path() const { return path_in_folder(file_list_->path(), name_box_->text()); }

void OpenDialog::open_now(bool from_open_button)
{
    // A whole path typed in the name box names the file; its last part is the logo's name.
    const QString typed = name_box_->text();
    chosen_ = Choice{composed_path(), QDir::isAbsolutePath(typed) ? QFileInfo(typed).fileName() : typed,
                     folder_list_->path(), from_open_button};
    accept();
}

void OpenDialog::preview()
{
    // What opening the file would show; a file that cannot be read previews as nothing,
    // and opening it says why.
    logo::Bitmap shown;
    try {
        shown = files::read_logo(composed_path()).bitmap;
    } catch (const files::FileError&) {
    }
    paint_bitmap(*preview_grid_, shown);
}
