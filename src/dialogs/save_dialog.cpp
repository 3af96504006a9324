#include "dialogs/save_dialog.h"

#include "dialogs/dialog_look.h"
#include "files/formats.h"

#include <QDir>
#include <QFileInfo>

namespace {
// As many characters as the extension found have, from the end, replaced by another
// extension: the last four for ".nol", five for ".wbmp".
QString replace_extension(const QString& text, QLatin1StringView found, QLatin1StringView with)
{
    return text.left(text.size() - found.size()) + with;
}
}  // namespace

SaveDialog::SaveDialog(const QString& name, const QString& folder, QWidget* parent, logo::Kind kind, logo::Size size)
    : QDialog(parent), types_(files::written_formats())
{
    using dialog_look::place;
    dialog_look::fixed_frame(*this, "save_form", QStringLiteral("Save to file"), 6420, 4575);

    drive_list_ = new DriveList(this);
    place(drive_list_, "Drive1", 90, 150, 2520, 315);
    folder_list_ = new FolderList(this);
    place(folder_list_, "Dir1", 90, 570, 2520, 3915);
    file_list_ = new FileList(this);
    place(file_list_, "File1", 2700, 135, 3540, 3015);
    name_box_ = new QLineEdit(this);
    place(name_box_, "Text1", 2700, 3270, 3525, 330);
    type_list_ = new QComboBox(this);
    place(type_list_, "Combo1", 2715, 3705, 3510, 315);
    for (const files::Format* f : types_)
        type_list_->addItem(f->save_label, f->pattern());

    cancel_button_ = new ImageButton(ImageButton::Icon::CrossedBox, QStringLiteral("Cancel"), QStringLiteral("Cancel"), this);
    place(cancel_button_, "cancel_b", 3990, 4110, 990, 360);
    save_button_ = new ImageButton(ImageButton::Icon::Diskette, QStringLiteral("Save"), QStringLiteral("Save logo to disc"),
                             this);
    place(save_button_, "save_b", 5175, 4110, 990, 360);

    connect(drive_list_, &DriveList::changed, this, &SaveDialog::drive_changed);
    connect(folder_list_, &FolderList::changed, this, &SaveDialog::folder_changed);
    connect(type_list_, &QComboBox::activated, this, &SaveDialog::type_chosen);
    connect(file_list_, &FileList::selected, this, &SaveDialog::file_selected);
    connect(file_list_, &FileList::double_clicked, this, &SaveDialog::file_selected);
    connect(cancel_button_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(save_button_, &QAbstractButton::clicked, this, &SaveDialog::save_clicked);
    connect(name_box_, &QLineEdit::returnPressed, this, &SaveDialog::save_clicked);

    load(name, folder, kind, size);
}

void SaveDialog::choose_type(int index)
{
    type_list_->setCurrentIndex(index);
    file_list_->set_pattern(types_[static_cast<std::size_t>(index)]->pattern());
}

int SaveDialog::index_of(QLatin1StringView extension) const
{
    for (std::size_t i = 0; i < types_.size(); ++i)
        if (types_[i]->extension == extension)
            return static_cast<int>(i);
    return 0;
}

void SaveDialog::load(QString name, const QString& folder, logo::Kind kind, logo::Size size)
{
    choose_type(0);
    if (name.isEmpty())
        name = QStringLiteral("new_logo.nol");
    for (const files::Format* f : files::formats_in(name)) {
        if (f->saved_as.isEmpty()) {
            choose_type(index_of(f->extension));
        } else {
            name = replace_extension(name, f->extension, f->saved_as);
            choose_type(index_of(f->saved_as));
        }
    }
    // Saving would be refused: NLM holds every kind and size and names the kind.
    const files::Format* offered = types_[static_cast<std::size_t>(type_list_->currentIndex())];
    if (!files::type_holds(*offered, kind, size)) {
        const QLatin1StringView nlm(".nlm");
        if (files::holds(name, offered->extension))
            name = replace_extension(name, offered->extension, nlm);
        choose_type(index_of(nlm));
    }
    folder_list_->set_path(folder);
    name_box_->setText(name);
}

void SaveDialog::drive_changed()
{
    folder_list_->set_path(drive_list_->drive_folder());
    name_box_->clear();
}

void SaveDialog::folder_changed() { file_list_->set_path(folder_list_->path()); }

void SaveDialog::type_chosen()
{
    const files::Format* chosen = types_[static_cast<std::size_t>(type_list_->currentIndex())];
    file_list_->set_pattern(chosen->pattern());
    const QString text = name_box_->text();
    for (const files::Format* other : types_)
        if (other != chosen && files::holds(text, other->extension)) {
            name_box_->setText(replace_extension(text, other->extension, chosen->extension));
            return;
        }
}

void SaveDialog::file_selected() { name_box_->setText(file_list_->file_name()); }

void SaveDialog::save_clicked()
{
    if (name_box_->text().isEmpty())
        return;
    const QLatin1StringView ext = types_[static_cast<std::size_t>(type_list_->currentIndex())]->extension;
    auto completed = [ext](const QString& s) { return files::holds(s, ext) ? s : s + ext; };
    const QString typed = name_box_->text();
    const QString path = completed(path_in_folder(file_list_->path(), typed));
    // A whole path typed in the name box names the file and its folder.
    const bool whole_path = QDir::isAbsolutePath(typed);
    chosen_ = Choice{path, whole_path ? QFileInfo(path).fileName() : completed(typed),
                     whole_path ? QFileInfo(path).absolutePath() : folder_list_->path()};
    accept();
}
