// "Open from file": drive, folder and file lists, a type list, a name box and a
// preview of the selected file at two screen pixels per logo pixel.
#pragma once

#include "dialogs/file_lists.h"
#include "platform/grid_control.h"
#include "platform/image_button.h"

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>

class Form1;

class open_form : public QDialog {
    Q_OBJECT
public:
    explicit open_form(Form1& form1);

    DriveList* Drive1 = nullptr;
    FolderList* Dir1 = nullptr;
    FileList* File1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QComboBox* Combo1 = nullptr;
    GridControl* MSFlexGrid2 = nullptr;  // the dialog's own preview grid
    QImage Picture1;                     // the dialog's hidden picture
    ImageButton* cancel_b = nullptr;
    ImageButton* open_b = nullptr;

    // Shows the file at logo_path in the preview grid.
    void preview();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Form_Load();
    void Drive1_Change();
    void Dir1_Change();
    void Combo1_Click();
    void File1_Click();
    void File1_DblClick();
    void Text1_DblClick();
    void open_b_Click();
    QString composed_path() const;
    void open_now();

    Form1& form1_;
};
