// "Save to file" ("save_form"): drive, folder and file lists, a type list and a name box.
#pragma once

#include "dialogs/file_lists.h"
#include "files/formats.h"
#include "platform/image_button.h"
#include "shared/logo_host.h"
#include "shared/module1.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

class SaveDialog : public QDialog {
    Q_OBJECT
public:
    // The chosen name goes into module1's logo_path, logo_name and last_dir; host saves it.
    SaveDialog(Module1& module1, LogoHost& host, QWidget* parent = nullptr);

private:
    void load();
    void drive_changed();
    void folder_changed();
    void type_chosen();
    void file_selected();
    void save_clicked();
    void choose_type(int index);
    int index_of(QLatin1StringView extension) const;  // in the type list

    Module1& module1_;
    LogoHost& host_;
    const std::vector<const files::Format*> types_;  // the type list's entries

    DriveList* drive_list_ = nullptr;
    FolderList* folder_list_ = nullptr;
    FileList* file_list_ = nullptr;
    QLineEdit* name_box_ = nullptr;
    QComboBox* type_list_ = nullptr;
    ImageButton* cancel_button_ = nullptr;
    ImageButton* save_button_ = nullptr;
};
