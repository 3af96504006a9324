// The caller group dialog ("group_form"): which of the phone's five caller groups a
// caller logo is read from or written to, and the group's name kept with the logo.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class ImageButton;

class CallerGroupDialog : public QDialog {
    Q_OBJECT
public:
    // Longer names do not fit the phones' menus.
    static constexpr int MAX_NAME = 20;

    explicit CallerGroupDialog(QWidget* owner);

    // Shows `group` (1 to 5) and its name when the dialog opens.
    void preset(int group, const QString& name);
    // The group chosen, 1 to 5; 0 when the user gave up.
    int group() const { return chosen_; }
    QString name() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

public slots:
    void accept() override;
    // The cancel button and the window's frame: no group.
    void reject() override;

private:
    QLabel* group_label_ = nullptr;     // "Label1"
    QComboBox* groups_ = nullptr;       // "Combo1"
    QLabel* name_label_ = nullptr;      // "Label2"
    QLineEdit* name_ = nullptr;         // "Text1"
    ImageButton* cancel_button_ = nullptr;  // "cancel_b"
    ImageButton* ok_button_ = nullptr;      // "ok_b"
    int chosen_ = 0;
};
