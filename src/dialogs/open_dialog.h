// "Open from file" ("open_form"): drive, folder and file lists, a type list, a name box
// and a preview of the selected file at two screen pixels per logo pixel.
#pragma once

#include "dialogs/file_lists.h"
#include "platform/grid_control.h"
#include "platform/image_button.h"

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <optional>

class OpenDialog : public QDialog {
    Q_OBJECT
public:
    // Starts in `folder`; the caller opens what was chosen.
    explicit OpenDialog(const QString& folder, QWidget* parent = nullptr);

    struct Choice {
        QString path;  // the folder shown and the name box
        QString name;  // the name box: it tells NOL from MCN
        QString folder;
        bool from_open_button = false;  // only the button makes the folder the next start
    };
    // What the user chose to open; nothing when the dialog was cancelled.
    const std::optional<Choice>& chosen() const { return chosen_; }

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
    void open_now(bool from_open_button);
    // Shows the selected file in the preview grid.
    void preview();

    QString start_folder_;
    std::optional<Choice> chosen_;

    DriveList* drive_list_ = nullptr;
    FolderList* folder_list_ = nullptr;
    FileList* file_list_ = nullptr;
    QLineEdit* name_box_ = nullptr;
    QComboBox* type_list_ = nullptr;
    GridControl* preview_grid_ = nullptr;
    ImageButton* cancel_button_ = nullptr;
    ImageButton* open_button_ = nullptr;
};
