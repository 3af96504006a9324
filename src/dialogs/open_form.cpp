#include "dialogs/open_form.h"

#include "dialogs/dialog_look.h"
#include "files/pictures.h"
#include "main_window/form1.h"
#include "platform/guards.h"

#include <QDir>
#include <QEvent>

namespace {
struct Entry {
    const char* text;
    const char* pattern;
};
constexpr Entry TYPES[] = {
    {"NOL files", "*.nol"},
    {"BMP files", "*.bmp"},
    {"GIF files", "*.gif"},
    {"MCN files", "*.mcn"},
};
}  // namespace

open_form::open_form(Form1& form1) : QDialog(&form1), form1_(form1)
{
    using dialog_look::place;
    setWindowTitle(QStringLiteral("Open from file"));
    setWindowIcon(form1.windowIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    dialog_look::colour(*this);
    resize(twips_to_px(6420), twips_to_px(4890));

    Drive1 = new DriveList(this);
    place(Drive1, 105, 120, 2520, 315);
    Dir1 = new FolderList(this);
    place(Dir1, 90, 525, 2520, 3465);
    File1 = new FileList(this);
    place(File1, 2700, 105, 3540, 3015);
    Text1 = new QLineEdit(this);
    place(Text1, 2715, 3240, 3525, 330);
    Text1->installEventFilter(this);
    Combo1 = new QComboBox(this);
    place(Combo1, 2715, 3675, 3540, 315);
    for (const Entry& t : TYPES)
        Combo1->addItem(QString::fromLatin1(t.text), QString::fromLatin1(t.pattern));

    MSFlexGrid2 = new GridControl(this);
    place(MSFlexGrid2, 225, 4215, 2235, 495);
    MSFlexGrid2->setRows(logo::HEIGHT);
    MSFlexGrid2->setCols(logo::WIDTH);
    MSFlexGrid2->setBackColor(Qt::white);
    // At two screen pixels a cell, lines would hide the picture: they take the cells' colour.
    MSFlexGrid2->setGridColor(Qt::white);

    cancel_b = new ImageButton(ImageButton::Icon::CrossedBox, QStringLiteral("Cancel"), QStringLiteral("Cancel"), this);
    place(cancel_b, 3915, 4275, 990, 360);
    open_b = new ImageButton(ImageButton::Icon::Folder, QStringLiteral("Open"), QStringLiteral("Open logo"), this);
    place(open_b, 5115, 4275, 990, 360);

    connect(Drive1, &DriveList::changed, this, &open_form::Drive1_Change);
    connect(Dir1, &FolderList::changed, this, &open_form::Dir1_Change);
    connect(Combo1, &QComboBox::activated, this, &open_form::Combo1_Click);
    connect(File1, &FileList::selected, this, &open_form::File1_Click);
    connect(File1, &FileList::doubleClicked, this, &open_form::File1_DblClick);
    connect(cancel_b, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(open_b, &QAbstractButton::clicked, this, &open_form::open_b_Click);

    Form_Load();
}

void open_form::Form_Load()
{
    Dir1->setPath(form1_.module1.last_dir);
    for (int r = 0; r < MSFlexGrid2->rows(); ++r)
        MSFlexGrid2->setRowHeight(r, 30);
    for (int c = 0; c < MSFlexGrid2->cols(); ++c)
        MSFlexGrid2->setColWidth(c, 30);
    Picture1 = QImage(logo::WIDTH, logo::HEIGHT, QImage::Format_RGB32);
    Picture1.fill(palette().color(QPalette::Button));
    File1->setPattern(QStringLiteral("*.nol"));
    Combo1->setCurrentIndex(0);
}

void open_form::Drive1_Change() { Dir1->setPath(Drive1->drive_folder()); }

void open_form::Dir1_Change()
{
    File1->setPath(Dir1->path());
    Text1->clear();
}

void open_form::Combo1_Click()
{
    File1->setPattern(Combo1->currentData().toString());
    Text1->clear();
}

void open_form::File1_Click()
{
    Text1->setText(File1->fileName());
    form1_.module1.logo_path = composed_path();
    preview();
}

void open_form::File1_DblClick()
{
    Text1->setText(File1->fileName());
    open_now();
}

void open_form::Text1_DblClick() { open_now(); }

void open_form::open_b_Click()
{
    form1_.module1.last_dir = Dir1->path();
    open_now();
}

bool open_form::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Text1 && e->type() == QEvent::MouseButtonDblClick)
        Text1_DblClick();
    return QDialog::eventFilter(watched, e);
}

QString open_form::composed_path() const { return File1->path() + QDir::separator() + Text1->text(); }

void open_form::open_now()
{
    Module1& m = form1_.module1;
    const QString name_before = m.logo_name;
    m.logo_path = composed_path();
    m.logo_name = Text1->text();
    accept();
    // A file that could not be opened leaves the logo as it was, and its name with it.
    if (!form1_.open_logo())
        m.logo_name = name_before;
}

void open_form::preview()
{
    const QString& path = form1_.module1.logo_path;
    const files::Types types = files::types_in(path);
    MSFlexGrid2->clear();
    RedrawOff off(*MSFlexGrid2);
    auto paint = [this](const std::string& bits) {
        for (int y = 0; y < logo::HEIGHT; ++y)
            for (int x = 0; x < logo::WIDTH; ++x)
                if (logo::bit_is_set(bits, x, y))
                    MSFlexGrid2->set_cell_colour(y, x, logo::SET_COLOUR);
    };
    // A file that cannot be read previews as nothing; opening it says why.
    try {
        if (types.nol)
            paint(files::nol_bits(files::read_head(path)));
    } catch (const files::FileError&) {
    }
    try {
        if (types.picture()) {
            const QImage picture = files::read_picture(path);
            Picture1.fill(palette().color(QPalette::Button));
            files::place_picture(Picture1, picture);
            paint(files::bits_of_picture(Picture1));
        }
    } catch (const files::FileError&) {
    }
    try {
        if (types.mcn)
            paint(files::mcn_bits(files::read_head(path)));
    } catch (const files::FileError&) {
    }
}
