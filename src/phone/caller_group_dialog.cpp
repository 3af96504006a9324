/*
 * Builds a fixed-layout form with a combo of groups 1 to 5 and a name field capped at MAX_NAME
 * characters. preset fills both fields before the dialog opens. OK stores the chosen group and
 * Cancel or the window frame stores 0, and group() reports that value. Escape is swallowed, so it
 * never closes the dialog.
 */
#include "phone/caller_group_dialog.h"

#include "dialogs/dialog_look.h"
#include "platform/image_button.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

CallerGroupDialog::CallerGroupDialog(QWidget* owner) : QDialog(owner)
{
    using dialog_look::place;
    dialog_look::fixed_frame(*this, "group_form", QStringLiteral("Caller group"), 4545, 1380);
    group_label_ = new QLabel(QStringLiteral("Caller group:"), this);
    place(group_label_, "Label1", 120, 90, 1605, 240);
    groups_ = new QComboBox(this);
    place(groups_, "Combo1", 1830, 45, 1515, 315);
    // Combo index i holds group i + 1; preset and accept depend on this mapping.
    for (int group = 1; group <= 5; ++group)
        groups_->addItem(QString::number(group));
    name_label_ = new QLabel(QStringLiteral("Group name:"), this);
    place(name_label_, "Label2", 120, 510, 1605, 240);
    name_ = new QLineEdit(this);
    place(name_, "Text1", 1830, 465, 2595, 330);
    name_->setMaxLength(MAX_NAME);
    cancel_button_ = new ImageButton(ImageButton::Icon::CrossedBox, QStringLiteral("Cancel"), QStringLiteral("Cancel"), this);
    place(cancel_button_, "cancel_b", 2220, 915, 990, 360);
    ok_button_ = new ImageButton(ImageButton::Icon::Tick, QStringLiteral("OK"), QStringLiteral("Select caller group"), this);
    place(ok_button_, "ok_b", 3375, 915, 990, 360);

    connect(ok_button_, &QAbstractButton::clicked, this, &CallerGroupDialog::accept);
    connect(cancel_button_, &QAbstractButton::clicked, this, &CallerGroupDialog::reject);
    dialog_look::fit_text(*this, {dialog_look::room_of(group_label_, groups_->x() - group_label_->x()),
                                  dialog_look::room_of(name_label_, name_->x() - name_label_->x())});
}

void CallerGroupDialog::preset(int group, const QString& name)
{
    // A group outside the combo's range shows the first item, e.g. 7 shows group 1.
    groups_->setCurrentIndex(group >= 1 && group <= groups_->count() ? group - 1 : 0);
    name_->setText(name.left(MAX_NAME));
    // Until accept runs, group() reports 0, so an earlier answer never carries over.
    chosen_ = 0;
}

QString CallerGroupDialog::name() const { return name_->text(); }

void CallerGroupDialog::keyPressEvent(QKeyEvent* e)
{
    // Only the buttons answer the dialog, as in the other phone dialogs.
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

void CallerGroupDialog::accept()
{
    // Index 0 to 4 becomes group 1 to 5.
    chosen_ = groups_->currentIndex() + 1;
    QDialog::accept();
}

void CallerGroupDialog::reject()
{
    chosen_ = 0;
    QDialog::reject();
}
