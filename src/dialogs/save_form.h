// "Save to file": drive, folder and file lists, a type list and a name box.
#pragma once

#include "dialogs/file_lists.h"
#include "platform/image_button.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

class Form1;

class save_form : public QDialog {
    Q_OBJECT
public:
    explicit save_form(Form1& form1);

    DriveList* Drive1 = nullptr;
    FolderList* Dir1 = nullptr;
    FileList* File1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QComboBox* Combo1 = nullptr;
    ImageButton* cancel_b = nullptr;
    ImageButton* save_b = nullptr;

private:
    void Form_Load();
    void Drive1_Change();
    void Dir1_Change();
    void Combo1_Click();
    void File1_Click();
    void save_b_Click();
    void choose_type(int index);

    Form1& form1_;
};
