// "Save to file" ("save_form"): drive, folder and file lists, a type list and a name box.
#pragma once

#include "dialogs/file_lists.h"
#include "files/formats.h"
#include "platform/image_button.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <optional>

class SaveDialog : public QDialog {
    Q_OBJECT
public:
    // Offers `name` (renamed to a type the program writes) in `folder`; the caller saves.
    // A logo of a kind and size the name's type cannot hold is offered as NLM.
    SaveDialog(const QString& name, const QString& folder, QWidget* parent = nullptr,
               logo::Kind kind = logo::Kind::operator_logo, logo::Size size = {});

    struct Choice {
        QString path;  // completed with the chosen type's extension
        QString name;  // likewise
        QString folder;
    };
    // Where the user chose to save; nothing when the dialog was cancelled.
    const std::optional<Choice>& chosen() const { return chosen_; }

private:
    void load(QString name, const QString& folder, logo::Kind kind, logo::Size size);
    void drive_changed();
    void folder_changed();
    void type_chosen();
    void file_selected();
    void save_clicked();
    void choose_type(int index);
    int index_of(QLatin1StringView extension) const;  // in the type list

    std::optional<Choice> chosen_;
    const std::vector<const files::Format*> types_;  // the type list's entries

    DriveList* drive_list_ = nullptr;
    FolderList* folder_list_ = nullptr;
    FileList* file_list_ = nullptr;
    QLineEdit* name_box_ = nullptr;
    QComboBox* type_list_ = nullptr;
    ImageButton* cancel_button_ = nullptr;
    ImageButton* save_button_ = nullptr;
};
