// "Open from file" ("open_form"): drive, folder and file lists, a type list, a name box
// and a preview of the selected file at two screen pixels per logo pixel.
#pragma once

#include "dialogs/file_lists.h"
#include "platform/grid_control.h"
#include "platform/image_button.h"
#include "shared/logo_host.h"
#include "shared/module1.h"

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>

class OpenDialog : public QDialog {
    Q_OBJECT
public:
    // The chosen file goes into module1's logo_path and logo_name; host opens it.
    OpenDialog(Module1& module1, LogoHost& host, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void load();
    void drive_changed();
    void folder_changed();
    void type_chosen();
    void file_selected();
    void file_double_clicked();
    void open_clicked();
    QString composed_path() const;
    void open_now();
    // Shows the file at logo_path in the preview grid.
    void preview();

    Module1& module1_;
    LogoHost& host_;

    DriveList* drive_list_ = nullptr;
    FolderList* folder_list_ = nullptr;
    FileList* file_list_ = nullptr;
    QLineEdit* name_box_ = nullptr;
    QComboBox* type_list_ = nullptr;
    GridControl* preview_grid_ = nullptr;
    QImage picture_;  // hidden; a picture is placed on it before the dark-pixel rule
    ImageButton* cancel_button_ = nullptr;
    ImageButton* open_button_ = nullptr;
};
