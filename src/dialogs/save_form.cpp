#include "dialogs/save_form.h"

#include "dialogs/dialog_look.h"
#include "files/formats.h"
#include "main_window/form1.h"

#include <QDir>

namespace {
struct Entry {
    const char* text;
    const char* pattern;
    const char* extension;
};
constexpr Entry TYPES[] = {
    {"NOL filetype", "*.nol", ".nol"},
    {"BMP filetype", "*.bmp", ".bmp"},
    {"MCN (Mosaicon) filetype", "*.mcn", ".mcn"},
};
constexpr int TYPE_COUNT = static_cast<int>(std::size(TYPES));

QString extension(int index) { return QString::fromLatin1(TYPES[index].extension); }

QString replace_last_four(const QString& text, const QString& with) { return text.left(text.size() - 4) + with; }
}  // namespace

save_form::save_form(Form1& form1) : QDialog(&form1), form1_(form1)
{
    using dialog_look::place;
    setWindowTitle(QStringLiteral("Save to file"));
    setWindowIcon(form1.windowIcon());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    dialog_look::colour(*this);
    setFixedSize(twips_to_px(6420), twips_to_px(4575));

    Drive1 = new DriveList(this);
    place(Drive1, 90, 150, 2520, 315);
    Dir1 = new FolderList(this);
    place(Dir1, 90, 570, 2520, 3915);
    File1 = new FileList(this);
    place(File1, 2700, 135, 3540, 3015);
    Text1 = new QLineEdit(this);
    place(Text1, 2700, 3270, 3525, 330);
    Combo1 = new QComboBox(this);
    place(Combo1, 2715, 3705, 3510, 315);
    for (const Entry& t : TYPES)
        Combo1->addItem(QString::fromLatin1(t.text), QString::fromLatin1(t.pattern));

    cancel_b = new ImageButton(ImageButton::Icon::CrossedBox, QStringLiteral("Cancel"), QStringLiteral("Cancel"), this);
    place(cancel_b, 3990, 4110, 990, 360);
    save_b = new ImageButton(ImageButton::Icon::Diskette, QStringLiteral("Save"), QStringLiteral("Save logo to disc"),
                             this);
    place(save_b, 5175, 4110, 990, 360);

    connect(Drive1, &DriveList::changed, this, &save_form::Drive1_Change);
    connect(Dir1, &FolderList::changed, this, &save_form::Dir1_Change);
    connect(Combo1, &QComboBox::activated, this, &save_form::Combo1_Click);
    connect(File1, &FileList::selected, this, &save_form::File1_Click);
    connect(File1, &FileList::doubleClicked, this, &save_form::File1_Click);
    connect(cancel_b, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(save_b, &QAbstractButton::clicked, this, &save_form::save_b_Click);

    Form_Load();
}

void save_form::choose_type(int index)
{
    Combo1->setCurrentIndex(index);
    File1->setPattern(QString::fromLatin1(TYPES[index].pattern));
}

void save_form::Form_Load()
{
    QString& name = form1_.module1.logo_name;
    choose_type(0);
    if (name.isEmpty())
        name = QStringLiteral("new_logo.nol");
    // The name itself changes here, whether or not the dialog is confirmed.
    const files::Types t = files::types_in(name);
    if (t.nol)
        choose_type(0);
    if (t.bmp)
        choose_type(1);
    if (t.gif) {
        name = replace_last_four(name, QStringLiteral(".bmp"));
        choose_type(1);
    }
    if (t.mcn) {
        name = replace_last_four(name, QStringLiteral(".mcn"));
        choose_type(2);
    }
    Dir1->setPath(form1_.module1.last_dir);
    Text1->setText(name);
}

void save_form::Drive1_Change()
{
    Dir1->setPath(Drive1->drive_folder());
    Text1->clear();
}

void save_form::Dir1_Change() { File1->setPath(Dir1->path()); }

void save_form::Combo1_Click()
{
    const int chosen = Combo1->currentIndex();
    File1->setPattern(QString::fromLatin1(TYPES[chosen].pattern));
    const QString text = Text1->text();
    for (int other = 0; other < TYPE_COUNT; ++other)
        if (other != chosen && files::holds(text, extension(other))) {
            Text1->setText(replace_last_four(text, extension(chosen)));
            return;
        }
}

void save_form::File1_Click() { Text1->setText(File1->fileName()); }

void save_form::save_b_Click()
{
    if (Text1->text().isEmpty())
        return;
    hide();
    Module1& m = form1_.module1;
    const QString ext = extension(Combo1->currentIndex());
    auto completed = [&ext](QString s) { return files::holds(s, ext) ? s : s + ext; };
    m.logo_path = completed(File1->path() + QDir::separator() + Text1->text());
    m.logo_name = completed(Text1->text());
    m.last_dir = Dir1->path();
    form1_.repaint();
    form1_.save_logo();
    accept();
}
