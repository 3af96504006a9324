/*
 * Builds the main editing window: an editing grid and a smaller preview grid tied to one
 * LogoDocument through a DocumentView, a Logo, Kind, Edit and Help menu bar, nine image buttons
 * and a tool strip. Clicks and left-button drags on the editing grid toggle pixels in the
 * document, and each release commits the stroke as one undo step. New, kind, port, phone and web
 * commands first take a pass from gate_, so only one runs at a time; undo, redo and closing
 * respect it too. Document signals keep the caption, the ticked kind and the layout current.
 */
#include "main_window/main_window.h"

#include "main_window/document_view.h"
#include "tools/drawing_tools.h"
#include "tools/edit_commands.h"
#include "tools/tool_strip.h"
#include "platform/data_files.h"
#include "phone/phone_commands.h"
#include "model/pixel_font.h"
#include "platform/pixel_text.h"
#include "platform/twips.h"
#include "web/download_browser.h"
#include "web/server_address.h"
#include "web/transfer.h"
#include "web/upload_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

namespace {
// Shared by both grids: GRID_GREEN fills the cells and GRID_LINES draws the lines between them.
const QColor GRID_GREEN(0, 192, 0);
const QColor GRID_LINES(192, 192, 192);

// Where the larger logos are edited: the editing grid's corner and the room it may take,
// then the preview and the tool strip below it, left of the buttons (pixels).
const QPoint LARGE_GRID_AT(32, 23);
// The editing grid's cells are sized by fitting_cell_twips so the whole grid stays inside this
// room.
const QSize LARGE_GRID_ROOM(432, 240);
const QPoint LARGE_PREVIEW_AT(32, 270);
const QSize LARGE_PREVIEW_ROOM(216, 65);
const QPoint LARGE_STRIP_AT(32, 339);
const QColor LABEL_GREY(120, 120, 120);

// The window's background: black, with the program's name drawn the way a phone
// would show it, one amber block per logo pixel. Larger logos need that room: their
// background only names the preview, beside it. Painted straight onto the window, in
// the central widget's coordinates: a picture of it kept aside would take as much
// memory as the window itself. The name's blocks are drawn only where exposed.
void paint_background(QPainter& p, QSize size, const QRect& exposed, const QRect* large_preview)
{
    // The whole client area is blacked first, so whatever the grids and buttons leave uncovered
    // stays black.
    p.fillRect(QRect(QPoint(), size), Qt::black);
    // Large layout: only the PREVIEW label is drawn, 10 px right of the preview grid, and the name
    // art is skipped.
    if (large_preview) {
        draw_pixel_text(p, QRectF(large_preview->right() + 10, large_preview->top(), 60, 9), QStringLiteral("PREVIEW"), 1,
                        LABEL_GREY);
        return;
    }

    // Each logo pixel becomes a 3 x 3 pixel cell whose last row and column stay black as a gap, so
    // the lit part is 2 x 2 and the art measures WIDTH*3 by HEIGHT*3 pixels.
    const int block = 3;
    const QPoint origin(twips_to_px(480), twips_to_px(4200));
    // The image is built and drawn only when the exposed rectangle touches the art; repaints
    // elsewhere skip that work.
    if (exposed.intersects(QRect(origin, QSize(logo::WIDTH, logo::HEIGHT) * block))) {
        logo::Bitmap word;
        // Centred: x is half the room left beside the text's width, y half the room left beside a
        // glyph's height.
        pixel_font::draw_text(word, "MOSAICON", (logo::WIDTH - pixel_font::text_width("MOSAICON")) / 2,
                              (logo::HEIGHT - pixel_font::GLYPH_H) / 2);
        // Set pixel by pixel and drawn at once: a thousand small fills took a good part
        // of the first frame.
        QImage blocks(logo::WIDTH * block, logo::HEIGHT * block, QImage::Format_RGB32);
        blocks.fill(Qt::black);
        for (int y = 0; y < blocks.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(blocks.scanLine(y));
            // Rows where y % 3 == 2 stay black: y = 0 and 1 belong to block row 0, y = 2 is the
            // gap, y = 3 and 4 belong to block row 1.
            if (y % block == block - 1)
                continue;
            for (int x = 0; x < blocks.width(); ++x)
                if (x % block != block - 1)
                    row[x] = word.pixel(x / block, y / block) ? qRgb(247, 173, 0) : qRgb(28, 28, 28);
        }
        p.drawImage(origin, blocks);
    }
    const QColor grey = LABEL_GREY;
    // The label sits 6 px below the blocks and spans their width; both labels are drawn on every
    // paint, exposed or not.
    draw_pixel_text(p, QRectF(origin.x(), origin.y() + logo::HEIGHT * block + 6, logo::WIDTH * block, 9),
                    QStringLiteral("LOGO EDITOR"), 1, grey);
    draw_pixel_text(p, QRectF(twips_to_px(3600), twips_to_px(1830), twips_to_px(1100), twips_to_px(495)),
                    QStringLiteral("PREVIEW"), 1, grey);
}
}  // namespace

// Without a link an unavailable one is made, so phone_ is never null when the phone commands and
// closeEvent use it.
MainWindow::MainWindow(Module1& m, std::unique_ptr<PhoneLink> link, QWidget* parent)
    : QMainWindow(parent), module1_(m), phone_(link ? std::move(link) : make_unavailable_phone_link())
{
    setObjectName(QStringLiteral("Form1"));
    // Fixed-size hint with title, system menu, minimise and close buttons; no maximise button is
    // asked for.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    auto* client = new QWidget(this);
    // The client area's size is fixed in twips; adjustSize and setFixedSize below then fit the
    // window around it and the menu bar.
    client->setFixedSize(twips_to_px(7395), twips_to_px(5850));
    QPalette pal = client->palette();
    pal.setColor(QPalette::Window, Qt::black);
    client->setPalette(pal);
    setCentralWidget(client);

    // Each grid gets the logo's rows and columns, green cells, grey lines and a cell size given in
    // twips.
    auto make_grid = [client](const char* name, QRect geometry, int twips) {
        auto* grid = new GridControl(client);
        grid->setObjectName(QString::fromLatin1(name));
        grid->setGeometry(geometry);
        grid->set_rows(logo::HEIGHT);
        grid->set_cols(logo::WIDTH);
        grid->set_back_colour(GRID_GREEN);
        grid->set_grid_colour(GRID_LINES);
        grid->set_cell_size(twips);
        return grid;
    };
    // Editing cells of 97 twips and preview cells of 23; lay_out restores these same geometries
    // and sizes for the operator layout.
    edit_grid_ = make_grid("MSFlexGrid1", twips_rect(480, 345, 6480, 1260), 97);
    preview_grid_ = make_grid("MSFlexGrid2", twips_rect(4785, 1830, 2250, 495), 23);
    // The preview ignores the mouse, so only the editing grid can change pixels.
    preview_grid_->setAttribute(Qt::WA_TransparentForMouseEvents);
    view_ = new DocumentView(document_, {edit_grid_, preview_grid_}, this);
    connect(edit_grid_, &GridControl::clicked, this, &MainWindow::edit_grid_clicked);
    connect(edit_grid_, &GridControl::mouse_moved, this,
            [this](Qt::MouseButtons buttons, QPoint) { edit_grid_mouse_moved(buttons); });
    // A click or a whole drag, from press to release, is one step.
    connect(edit_grid_, &GridControl::released, this, [this] { document_.commit_stroke(QStringLiteral("Draw")); });
    // A new name or kind retitles the window.
    connect(&document_, &LogoDocument::identity_changed, this, &MainWindow::update_caption);
    // The server is looked up at each request, so a changed setting counts at once.
    inet_ = new Transfer([this] { return server_address(*services_.settings); }, this);
    // The phone commands share the settings, link and document, and are reached only through the
    // gate-checked slots below.
    phone_commands_ = std::make_unique<PhoneCommands>(module1_, services_, *phone_, document_, this);
    tools_ = new DrawingTools(document_, *edit_grid_, services_, this);
    tool_strip_ = tools_->make_strip(client);
    tool_strip_->move(twips_to_px(480), twips_to_px(2400));  // free black room below the grid
    // After the view has resized the grids.
    connect(&document_, &LogoDocument::size_changed, this, &MainWindow::lay_out);
    // The callback lets EditCommands open a file as a logo, named by its file name.
    edits_ = new EditCommands(document_, services_, gate_, module1_.app_title, this,
                              [this](const QString& path) { open_logo(path, QFileInfo(path).fileName()); });

    // Built after edits_ and tools_ exist, because the menus take actions from both.
    build_menu();
    build_buttons();
    menuBar()->adjustSize();
    adjustSize();
    // The window is pinned to the size its contents ask for.
    setFixedSize(sizeHint());

    // Start-up.
    module1_.app_title = QString::fromLatin1(APP_TITLE);
    module1_.last_dir = QCoreApplication::applicationDirPath();
    update_caption();
    module1_.results_held = false;

    // Centred on the primary screen's available area when a screen is reported.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

MainWindow::~MainWindow() = default;

void MainWindow::build_menu()
{
    logo_menu_ = menuBar()->addMenu(QStringLiteral("&Logo"));
    logo_menu_->setObjectName(QStringLiteral("logo_menu"));
    // Each Logo entry gets an object name, an optional shortcut and the MainWindow slot it
    // triggers.
    auto add = [this](const char* name, const QString& caption, void (MainWindow::*command)(),
                      QKeySequence shortcut = {}) {
        QAction* a = logo_menu_->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(shortcut);
        connect(a, &QAction::triggered, this, command);
        return a;
    };
    new_action_ = add("Logo_new", QStringLiteral("&New"), &MainWindow::new_logo, QKeySequence(Qt::CTRL | Qt::Key_N));
    build_kind_menu();
    open_action_ = add("logo_open_f", QStringLiteral("&Open from file"), &MainWindow::open_file);
    save_action_ = add("logo_save_f", QStringLiteral("&Save to file"), &MainWindow::save_file,
                       QKeySequence(Qt::CTRL | Qt::Key_S));
    logo_menu_->addSeparator();
    phone_download_action_ = add("logo_phone_d", QStringLiteral("Download &from Phone"), &MainWindow::download_from_phone);
    phone_upload_action_ = add("logo_phone_u", QStringLiteral("Upload &to Phone"), &MainWindow::upload_to_phone);
    phone_port_action_ = add("logo_phone_port", QStringLiteral("Phone &port…"), &MainWindow::choose_phone_port);
    logo_menu_->addSeparator();
    web_download_action_ = add("logo_web_d", QStringLiteral("&Download from WEB"), &MainWindow::download_from_web);
    web_upload_action_ = add("logo_web_u", QStringLiteral("&Upload to WEB"), &MainWindow::upload_to_web);
    logo_menu_->addSeparator();
    sms_action_ = add("logo_send", QStringLiteral("Send as SMS"), &MainWindow::send_as_sms);
    logo_menu_->addSeparator();
    invert_action_ = add("logo_invert", QStringLiteral("&Invert_colors"), &MainWindow::invert_logo,
                         QKeySequence(Qt::CTRL | Qt::Key_I));
    logo_menu_->addSeparator();
    exit_action_ = logo_menu_->addAction(QStringLiteral("E&xit"));
    exit_action_->setObjectName(QStringLiteral("close_menu"));
    // Exit goes through close(), so closeEvent's gate check applies to it as well.
    connect(exit_action_, &QAction::triggered, this, &QWidget::close);
    logo_menu_->addSeparator();
    logo_menu_->addAction(edits_->import_action());

    build_edit_menu();

    help_menu_ = menuBar()->addMenu(QStringLiteral("&Help"));
    help_menu_->setObjectName(QStringLiteral("Help_menu"));
    help_action_ = help_menu_->addAction(QStringLiteral("&Help"));
    help_action_->setObjectName(QStringLiteral("help"));
    help_action_->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help_action_, &QAction::triggered, this, &MainWindow::show_help);
}

void MainWindow::build_kind_menu()
{
    // Beside New: choosing a kind starts a new logo of it.
    kind_menu_ = logo_menu_->addMenu(QStringLiteral("&Kind"));
    kind_menu_->setObjectName(QStringLiteral("logo_kind"));
    auto* group = new QActionGroup(kind_menu_);
    // Indexed by a kind's numeric value, so the order must follow logo::Kind's enumerators and
    // cover every kind listed in KINDS.
    static constexpr const char* CAPTIONS[] = {"&Operator logo", "&Caller group logo", "&Startup logo", "Picture &message"};
    for (const logo::KindInfo& k : logo::KINDS) {
        QAction* a = kind_menu_->addAction(QString::fromLatin1(CAPTIONS[static_cast<int>(k.kind)]));
        // Object names are "kind_" followed by the kind's word.
        a->setObjectName(QStringLiteral("kind_") + QString::fromLatin1(k.word.data(), static_cast<qsizetype>(k.word.size())));
        a->setCheckable(true);
        a->setChecked(k.kind == document_.kind());
        // The data holds the kind's number; tick_kind matches on it to find the action to tick.
        a->setData(static_cast<int>(k.kind));
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, kind = k.kind] { choose_kind(kind); });
    }
    // The ticked kind is the logo's, also after an undo or an opened file.
    connect(&document_, &LogoDocument::identity_changed, this, &MainWindow::tick_kind);
}

void MainWindow::tick_kind()
{
    for (QAction* a : kind_menu_->actions())
        a->setChecked(a->data().toInt() == static_cast<int>(document_.kind()));
}

void MainWindow::build_edit_menu()
{
    edit_menu_ = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit_menu_->setObjectName(QStringLiteral("edit_menu"));
    QUndoStack& history = document_.history();
    // Edit entries start without text; follow fills it in from the undo stack.
    auto add = [this](const char* name, void (MainWindow::*command)(), QList<QKeySequence> shortcuts) {
        QAction* a = edit_menu_->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcuts(shortcuts);
        connect(a, &QAction::triggered, this, command);
        return a;
    };
    undo_action_ = add("edit_undo", &MainWindow::undo, {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    redo_action_ = add("edit_redo", &MainWindow::redo,
                       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // The entries name the step they would take back or do again.
    auto label = [](QAction* a, const QString& verb, const QString& step) {
        // For example, an undo text of "Draw" gives "&Undo Draw", and an empty one leaves just
        // "&Undo".
        a->setText(step.isEmpty() ? verb : verb + QLatin1Char(' ') + step);
    };
    auto follow = [this, &history, label] {
        label(undo_action_, QStringLiteral("&Undo"), history.undoText());
        label(redo_action_, QStringLiteral("&Redo"), history.redoText());
        undo_action_->setEnabled(history.canUndo());
        redo_action_->setEnabled(history.canRedo());
    };
    // indexChanged fires on each push, undo and redo, so labels and enabled states track the
    // stack; calling follow once now sets the starting state.
    connect(&history, &QUndoStack::indexChanged, this, follow);
    follow();
    // Below undo and redo: the clipboard, the tools and the transformations.
    edit_menu_->addSeparator();
    edits_->add_clipboard(*edit_menu_);
    edit_menu_->addSeparator();
    tools_->add_menu(*edit_menu_);
    edits_->add_transformations(*edit_menu_);
}

void MainWindow::undo()
{
    // A phone or web command may be waiting with the logo it will change in hand.
    if (!gate_.busy())
        document_.undo();
}

void MainWindow::redo()
{
    // The same gate check as undo.
    if (!gate_.busy())
        document_.redo();
}

void MainWindow::build_buttons()
{
    using I = ImageButton::Icon;
    // Each button is 960 x 375 twips, laid out three by three: columns at 3900, 5025 and 6150,
    // rows at 4050, 4650 and 5250.
    auto make = [this](const char* name, I icon, const char* word, const char* tip, int left, int top,
                       void (MainWindow::*command)()) {
        auto* b = new ImageButton(icon, QString::fromLatin1(word), QString::fromLatin1(tip), centralWidget());
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(twips_rect(left, top, 960, 375));
        connect(b, &QAbstractButton::clicked, this, command);
        return b;
    };
    new_button_ = make("newlogo", I::Document, "New", "Create New Logo", 3900, 4050, &MainWindow::new_logo);
    invert_button_ = make("Invert", I::Arrows, "Invert", "Invert logo colors", 5025, 4050, &MainWindow::invert_logo);
    sms_button_ = make("send", I::Handset, "SMS", "Send logo as SMS", 6150, 4050, &MainWindow::send_as_sms);
    web_download_button_ = make("from_net", I::Globe, "Down", "Download logos from Internet", 3900, 4650,
                                &MainWindow::download_from_web);
    phone_download_button_ = make("down", I::Handset, "Down", "Dowload logo from Mobile Phone", 5025, 4650,
                                  &MainWindow::download_from_phone);
    open_button_ = make("openlogo", I::Folder, "Open", "Open logo from file", 6150, 4650, &MainWindow::open_file);
    web_upload_button_ = make("to_net", I::Globe, "Up", "Upload logo to Internet", 3900, 5250,
                              &MainWindow::upload_to_web);
    phone_upload_button_ = make("up", I::Handset, "Up", "Upload logo to Mobile Phone", 5025, 5250,
                                &MainWindow::upload_to_phone);
    save_button_ = make("savelogo", I::Diskette, "Save", "Save logo to file", 6150, 5250, &MainWindow::save_file);
}

void MainWindow::update_caption()
{
    // Gives "title (name)"; for every kind other than operator logos " - kind title W x H" is
    // added, e.g. " - Startup logo 84 x 48" for an 84 x 48 startup logo.
    QString caption = module1_.app_title + QStringLiteral(" (") + document_.name() + QStringLiteral(")");
    if (document_.kind() != logo::Kind::operator_logo) {
        const auto& k = logo::kind_info(document_.kind());
        caption += QStringLiteral(" - %1 %2 x %3")
                       .arg(QString::fromLatin1(k.title.data(), static_cast<qsizetype>(k.title.size())))
                       .arg(document_.bitmap().width())
                       .arg(document_.bitmap().height());
    }
    setWindowTitle(caption);
}

void MainWindow::lay_out(logo::Size size)
{
    // A default-constructed size selects the fixed operator layout; every other size gets cells
    // fitted to the large-layout rooms.
    const bool operator_layout = size == logo::Size{};
    if (operator_layout) {
        edit_grid_->setGeometry(twips_rect(480, 345, 6480, 1260));
        preview_grid_->setGeometry(twips_rect(4785, 1830, 2250, 495));
        tool_strip_->move(twips_to_px(480), twips_to_px(2400));
        edit_cell_twips_ = 97;
        preview_cell_twips_ = 23;
    } else {
        edit_cell_twips_ = fitting_cell_twips(LARGE_GRID_ROOM, size, 97);
        preview_cell_twips_ = fitting_cell_twips(LARGE_PREVIEW_ROOM, size, 30, 1);
        const int edit_px = twips_to_px(edit_cell_twips_), preview_px = twips_to_px(preview_cell_twips_);
        // Each grid is its cell count times its cell's pixel size, e.g. 96 columns of 4 px make
        // 384 px, within the 432 px room.
        edit_grid_->setGeometry(QRect(LARGE_GRID_AT, QSize(size.width, size.height) * edit_px));
        preview_grid_->setGeometry(QRect(LARGE_PREVIEW_AT, QSize(size.width, size.height) * preview_px));
        tool_strip_->move(LARGE_STRIP_AT);
    }
    // Only the operator layout's preview shows grid lines.
    preview_grid_->set_grid_lines(operator_layout);
    edit_grid_->set_cell_size(edit_cell_twips_);
    preview_grid_->set_cell_size(preview_cell_twips_);
    // paintEvent reads this to choose the background; update() then repaints it.
    background_for_operator_layout_ = operator_layout;
    update();
    update_caption();
}

bool MainWindow::event(QEvent* e)
{
    // Each activation of the window reapplies the cell sizes before normal event handling.
    if (e->type() == QEvent::WindowActivate)
        activate();
    return QMainWindow::event(e);
}

void MainWindow::activate()
{
    // Uses the values lay_out last stored, so the operator or large layout's sizes are kept.
    edit_grid_->set_cell_size(edit_cell_twips_);
    preview_grid_->set_cell_size(preview_cell_twips_);
}

void MainWindow::paintEvent(QPaintEvent* e)
{
    // The background is painted on the main window in the central widget's coordinates: the
    // painter moves by the client's top-left, and the exposed rectangle moves back by the same
    // amount.
    const QRect client = centralWidget()->geometry();
    const QRect preview = preview_grid_->geometry();
    QPainter p(this);
    p.translate(client.topLeft());
    paint_background(p, client.size(), e->rect().translated(-client.topLeft()),
                     background_for_operator_layout_ ? nullptr : &preview);
}

QString MainWindow::from_hex_to_bin(const QString& hex) const
{
    return QString::fromStdString(logo::from_hex_to_bin(hex.toStdString()));
}

void MainWindow::edit_grid_clicked()
{
    // The preview's current cell follows the mouse position, while the pixel toggled is the
    // editing grid's current cell.
    preview_grid_->set_current_cell(edit_grid_->mouse_row(), edit_grid_->mouse_col());
    document_.toggle_pixel(edit_grid_->col(), edit_grid_->row());
}

void MainWindow::edit_grid_mouse_moved(Qt::MouseButtons buttons)
{
    const int r = edit_grid_->mouse_row();
    const int c = edit_grid_->mouse_col();
    // Moves within one cell do nothing, so a drag toggles each cell once as it enters it rather
    // than on every mouse event.
    if (r == last_mouse_row_ && c == last_mouse_col_)
        return;
    // Only a plain left-button drag draws; the position is still recorded with other buttons or
    // none held.
    if (buttons == Qt::LeftButton) {
        edit_grid_->set_current_cell(r, c);
        preview_grid_->set_current_cell(r, c);
        document_.toggle_pixel(c, r);
    }
    last_mouse_col_ = c;
    last_mouse_row_ = r;
}

void MainWindow::invert_logo()
{
    // The copy is inverted and applied as one "Invert" undo step; this command takes no pass from
    // the gate.
    logo::Bitmap inverted = document_.bitmap();
    inverted.invert();
    document_.apply(QStringLiteral("Invert"), inverted);
}

void MainWindow::new_logo()
{
    // While another command holds the gate, New does nothing.
    const auto pass = gate_.enter();
    if (!pass)
        return;
    // The blank bitmap keeps the current logo's size.
    document_.replace(QStringLiteral("New"), logo::Bitmap(document_.bitmap().size()), LogoDocument::NEW_NAME,
                      in_program_folder(QString()));
}

void MainWindow::choose_kind(logo::Kind kind)
{
    const auto pass = gate_.enter();
    const auto& k = logo::kind_info(kind);
    // When the gate is busy the clicked action would stay ticked, so tick_kind puts the tick back
    // on the document's kind.
    if (pass)
        document_.replace(QStringLiteral("New ") + QString::fromLatin1(k.title.data(), static_cast<qsizetype>(k.title.size())).toLower(),
                          logo::Bitmap(k.width, k.height), LogoDocument::NEW_NAME, in_program_folder(QString()), kind);
    else
        tick_kind();
}

void MainWindow::show_help()
{
    const QString manual = data_file(QStringLiteral("help/help.htm"));
    // When the shell cannot open the manual, the page's full path is shown instead.
    if (!services_.shell->open(this, manual))
        services_.messages->message(this, QMessageBox::Information, module1_.app_title,
                                    QStringLiteral("No program to show the manual was found. The manual is the page %1")
                                        .arg(QDir::toNativeSeparators(QFileInfo(manual).absoluteFilePath())));
}

void MainWindow::choose_phone_port()
{
    if (const auto pass = gate_.enter())
        phone_commands_->choose_port();
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    // The web transfer is abandoned before the gate is tried, so a command waiting on the web can
    // end.
    inet_->abandon();
    const auto pass = gate_.enter();
    if (!pass) {
        // A command is running: a web wait has just given up, a phone call is waited
        // for; the window closes once the command has ended.
        e->ignore();
        gate_.after_current(this, [this] { close(); });
        return;
    }
    try {
        // The link is closed only when connected.
        if (phone_->Connected())
            phone_->Disconnect();
    } catch (const PhoneLinkError&) {
        // The program ends either way; a link that will not close cleanly is left to the OS.
    }
    QMainWindow::closeEvent(e);
}

void MainWindow::download_from_phone()
{
    if (const auto pass = gate_.enter())
        phone_commands_->download_from_phone();
}

void MainWindow::upload_to_phone()
{
    if (const auto pass = gate_.enter())
        phone_commands_->upload_to_phone();
}

void MainWindow::send_as_sms()
{
    if (const auto pass = gate_.enter())
        phone_commands_->send_as_sms();
}

bool MainWindow::web_holds_the_kind()
{
    // Only the default size passes; any other gets an explanation and false.
    if (document_.bitmap().size() == logo::Size{})
        return true;
    services_.messages->message(this, QMessageBox::Information, module1_.app_title,
                                QStringLiteral("The logo database holds 72 x 14 logos: operator and caller group logos. "
                                               "Choose one of these in Logo, Kind to take a logo from it or to upload one."));
    return false;
}

void MainWindow::download_from_web()
{
    const auto pass = gate_.enter();
    // The pass is taken before the size check, so the message appears only when no other command
    // is running.
    if (!pass || !web_holds_the_kind())
        return;
    // The pass stays in scope while the modal browser runs on the document and the transfer.
    DownloadBrowser window(module1_, document_, *inet_, this);
    services_.modal->run(window);
}

void MainWindow::upload_to_web()
{
    const auto pass = gate_.enter();
    if (!pass)
        return;
    if (!web_holds_the_kind())
        return;
    // The same order as the download: pass first, then the size check.
    UploadWindow window(document_, *inet_, this);
    services_.modal->run(window);
}
