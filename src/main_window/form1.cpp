#include "main_window/form1.h"

#include "platform/guards.h"
#include "model/pixel_font.h"
#include "platform/pixel_text.h"
#include "platform/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>

namespace {
const QColor GRID_GREEN(0, 192, 0);
const QColor GRID_LINES(192, 192, 192);

// The window's background: black, with the program's name drawn the way a phone
// would show it, one amber block per logo pixel.
QPixmap make_background(QSize size, qreal dpr)
{
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::black);
    QPainter p(&pixmap);

    std::string word(logo::PIXELS, '0');
    pixel_font::draw_text(word, "MOSAICON", (logo::WIDTH - pixel_font::text_width("MOSAICON")) / 2,
                          (logo::HEIGHT - pixel_font::GLYPH_H) / 2);
    const int block = 3;
    const QPoint origin(twips_to_px(480), twips_to_px(4200));
    for (int y = 0; y < logo::HEIGHT; ++y)
        for (int x = 0; x < logo::WIDTH; ++x)
            p.fillRect(QRect(origin.x() + x * block, origin.y() + y * block, block - 1, block - 1),
                       logo::bit_is_set(word, x, y) ? QColor(247, 173, 0) : QColor(28, 28, 28));
    const QColor grey(120, 120, 120);
    draw_pixel_text(p, QRectF(origin.x(), origin.y() + logo::HEIGHT * block + 6, logo::WIDTH * block, 9),
                    QStringLiteral("LOGO EDITOR"), 1, grey);
    draw_pixel_text(p, QRectF(twips_to_px(3600), twips_to_px(1830), twips_to_px(1100), twips_to_px(495)),
                    QStringLiteral("PREVIEW"), 1, grey);
    return pixmap;
}
}  // namespace

Form1::Form1(Module1& m, std::unique_ptr<PhoneLink> link, QWidget* parent)
    : QMainWindow(parent), module1(m), MobileFBUSControl1(link ? std::move(link) : make_unavailable_phone_link())
{
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    auto* client = new QWidget(this);
    client->setFixedSize(twips_to_px(7395), twips_to_px(5850));
    QPalette pal = client->palette();
    pal.setColor(QPalette::Window, Qt::black);
    client->setPalette(pal);
    setCentralWidget(client);

    auto make_grid = [client](QRect geometry, int twips) {
        auto* grid = new GridControl(client);
        grid->setGeometry(geometry);
        grid->setRows(logo::HEIGHT);
        grid->setCols(logo::WIDTH);
        grid->setBackColor(GRID_GREEN);
        grid->setGridColor(GRID_LINES);
        for (int r = 0; r < logo::HEIGHT; ++r)
            grid->setRowHeight(r, twips);
        for (int c = 0; c < logo::WIDTH; ++c)
            grid->setColWidth(c, twips);
        return grid;
    };
    MSFlexGrid1 = make_grid(twips_rect(480, 345, 6480, 1260), 97);
    MSFlexGrid2 = make_grid(twips_rect(4785, 1830, 2250, 495), 23);
    MSFlexGrid2->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(MSFlexGrid1, &GridControl::clicked, this, &Form1::MSFlexGrid1_Click);
    connect(MSFlexGrid1, &GridControl::mouseMoved, this,
            [this](Qt::MouseButtons buttons, QPoint) { MSFlexGrid1_MouseMove(buttons); });

    Picture1 = QImage(logo::WIDTH, logo::HEIGHT, QImage::Format_RGB32);
    Picture1.fill(Qt::white);

    build_menu();
    build_buttons();
    menuBar()->adjustSize();
    adjustSize();
    setFixedSize(sizeHint());

    // Start-up.
    module1.app_title = QStringLiteral("Mosaicon v. 1.1");
    module1.last_dir = QCoreApplication::applicationDirPath();
    module1.logo_name = QStringLiteral("new_logo");
    update_caption();
    module1.results_held = false;

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

Form1::~Form1() = default;

void Form1::build_menu()
{
    logo_menu = menuBar()->addMenu(QStringLiteral("&Logo"));
    auto add = [this](const QString& caption, void (Form1::*proc)(), QKeySequence shortcut = {}) {
        QAction* a = logo_menu->addAction(caption);
        a->setShortcut(shortcut);
        connect(a, &QAction::triggered, this, proc);
        return a;
    };
    Logo_new = add(QStringLiteral("&New"), &Form1::new_logo_1, QKeySequence(Qt::CTRL | Qt::Key_N));
    logo_open_f = add(QStringLiteral("&Open from file"), &Form1::openlogo_1);
    logo_save_f = add(QStringLiteral("&Save to file"), &Form1::savelogo_1, QKeySequence(Qt::CTRL | Qt::Key_S));
    logo_menu->addSeparator();
    logo_phone_d = add(QStringLiteral("Download &from Phone"), &Form1::down_1);
    logo_phone_u = add(QStringLiteral("Upload &to Phone"), &Form1::up_1);
    logo_menu->addSeparator();
    logo_web_d = add(QStringLiteral("&Download from WEB"), &Form1::from_net1);
    logo_web_u = add(QStringLiteral("&Upload to WEB"), &Form1::to_net1);
    logo_menu->addSeparator();
    logo_send = add(QStringLiteral("Send as SMS"), &Form1::send_1);
    logo_menu->addSeparator();
    logo_invert = add(QStringLiteral("&Invert_colors"), &Form1::invert_1, QKeySequence(Qt::CTRL | Qt::Key_I));
    logo_menu->addSeparator();
    close_menu = logo_menu->addAction(QStringLiteral("E&xit"));
    connect(close_menu, &QAction::triggered, this, &QWidget::close);

    Help_menu = menuBar()->addMenu(QStringLiteral("&Help"));
    help = Help_menu->addAction(QStringLiteral("&Help"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, &Form1::help_1);
}

void Form1::build_buttons()
{
    using I = ImageButton::Icon;
    auto make = [this](I icon, const char* word, const char* tip, int left, int top, void (Form1::*proc)()) {
        auto* b = new ImageButton(icon, QString::fromLatin1(word), QString::fromLatin1(tip), centralWidget());
        b->setGeometry(twips_rect(left, top, 960, 375));
        connect(b, &QAbstractButton::clicked, this, proc);
        return b;
    };
    newlogo = make(I::Document, "New", "Create New Logo", 3900, 4050, &Form1::new_logo_1);
    Invert = make(I::Arrows, "Invert", "Invert logo colors", 5025, 4050, &Form1::invert_1);
    send = make(I::Handset, "SMS", "Send logo as SMS", 6150, 4050, &Form1::send_1);
    from_net = make(I::Globe, "Down", "Download logos from Internet", 3900, 4650, &Form1::from_net1);
    down = make(I::Handset, "Down", "Dowload logo from Mobile Phone", 5025, 4650, &Form1::down_1);
    openlogo = make(I::Folder, "Open", "Open logo from file", 6150, 4650, &Form1::openlogo_1);
    to_net = make(I::Globe, "Up", "Upload logo to Internet", 3900, 5250, &Form1::to_net1);
    up = make(I::Handset, "Up", "Upload logo to Mobile Phone", 5025, 5250, &Form1::up_1);
    savelogo = make(I::Diskette, "Save", "Save logo to file", 6150, 5250, &Form1::savelogo_1);
}

void Form1::update_caption()
{
    setWindowTitle(module1.app_title + QStringLiteral(" (") + module1.logo_name + QStringLiteral(")"));
}

bool Form1::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        activate();
    return QMainWindow::event(e);
}

void Form1::activate()
{
    for (int r = 0; r < MSFlexGrid1->rows(); ++r) {
        MSFlexGrid1->setRowHeight(r, 97);
        MSFlexGrid2->setRowHeight(r, 23);
    }
    for (int c = 0; c < MSFlexGrid1->cols(); ++c) {
        MSFlexGrid1->setColWidth(c, 97);
        MSFlexGrid2->setColWidth(c, 23);
    }
    if (Picture1.size() != QSize(logo::WIDTH, logo::HEIGHT)) {
        Picture1 = QImage(logo::WIDTH, logo::HEIGHT, QImage::Format_RGB32);
        Picture1.fill(Qt::white);
    }
}

void Form1::paintEvent(QPaintEvent*)
{
    const QRect client = centralWidget()->geometry();
    const qreal dpr = devicePixelRatioF();
    if (background_.size() != client.size() * dpr)
        background_ = make_background(client.size(), dpr);
    QPainter p(this);
    p.drawPixmap(client.topLeft(), background_);
}

void Form1::set_pixel(int row, int col, logo::Colour colour)
{
    MSFlexGrid1->set_cell_colour(row, col, colour);
    MSFlexGrid2->set_cell_colour(row, col, colour);
}

QString Form1::grid_bits() const { return QString::fromStdString(logo::bits_from_cells(MSFlexGrid1->cells())); }

QString Form1::from_hex_to_bin(const QString& hex) const
{
    return QString::fromStdString(logo::from_hex_to_bin(hex.toStdString()));
}

void Form1::clear_grids()
{
    MSFlexGrid1->clear();
    MSFlexGrid2->clear();
}

void Form1::toggle_current()
{
    const logo::Colour c = logo::toggled(MSFlexGrid1->cellBackColor());
    MSFlexGrid1->setCellBackColor(c);
    MSFlexGrid2->setCellBackColor(c);
}

void Form1::MSFlexGrid1_Click()
{
    MSFlexGrid2->setCurrentCell(MSFlexGrid1->mouseRow(), MSFlexGrid1->mouseCol());
    toggle_current();
}

void Form1::MSFlexGrid1_MouseMove(Qt::MouseButtons buttons)
{
    const int r = MSFlexGrid1->mouseRow();
    const int c = MSFlexGrid1->mouseCol();
    if (r == last_mouse_row && c == last_mouse_col)
        return;
    if (buttons == Qt::LeftButton) {
        MSFlexGrid1->setCurrentCell(r, c);
        MSFlexGrid2->setCurrentCell(r, c);
        toggle_current();
    }
    last_mouse_col = c;
    last_mouse_row = r;
}

void Form1::invert_1()
{
    Hourglass busy;
    RedrawOff off1(*MSFlexGrid1);
    RedrawOff off2(*MSFlexGrid2);
    for (int y = 0; y < MSFlexGrid1->rows(); ++y)
        for (int x = 0; x < MSFlexGrid1->cols(); ++x) {
            MSFlexGrid1->setCurrentCell(y, x);
            MSFlexGrid2->setCurrentCell(y, x);
            const logo::Colour c = MSFlexGrid1->cellBackColor() == 0 ? logo::SET_COLOUR : 0;
            MSFlexGrid1->setCellBackColor(c);
            MSFlexGrid2->setCellBackColor(c);
        }
}

void Form1::new_logo_1()
{
    module1.logo_path.clear();
    module1.logo_name = QStringLiteral("new_logo");
    update_caption();
    open_logo();
}

void Form1::help_1() { services.shell->open(this, QStringLiteral("help/help.htm")); }

void Form1::closeEvent(QCloseEvent* e)
{
    try {
        if (MobileFBUSControl1->Connected())
            MobileFBUSControl1->Disconnect();
    } catch (const PhoneLinkError&) {
        // The program ends either way; a link that will not close cleanly is left to the OS.
    }
    QMainWindow::closeEvent(e);
}

// The phone and web windows arrive with their own code; until then these do nothing.
void Form1::down_1() {}
void Form1::up_1() {}
void Form1::send_1() {}
void Form1::from_net1() {}
void Form1::to_net1() {}
