// The main window: the magnified editing grid, its preview, the menu and the nine
// image buttons. It owns the phone link and starts every other window.
#pragma once

#include "phone/link/phone_link.h"
#include "platform/grid_control.h"
#include "platform/image_button.h"
#include "platform/seams.h"
#include "shared/module1.h"

#include <QImage>
#include <QMainWindow>
#include <memory>

class QAction;
class QMenu;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(Module1& module1, std::unique_ptr<PhoneLink> link = nullptr, QWidget* parent = nullptr);
    ~Form1() override;

    Module1& module1;
    Services services;

    GridControl* MSFlexGrid1 = nullptr;  // editing grid: the logo lives here
    GridControl* MSFlexGrid2 = nullptr;  // preview grid: only ever written
    QImage Picture1;                     // hidden 72 x 14 picture, white background
    std::unique_ptr<PhoneLink> MobileFBUSControl1;

    ImageButton* newlogo = nullptr;
    ImageButton* Invert = nullptr;
    ImageButton* send = nullptr;
    ImageButton* from_net = nullptr;
    ImageButton* down = nullptr;
    ImageButton* openlogo = nullptr;
    ImageButton* to_net = nullptr;
    ImageButton* up = nullptr;
    ImageButton* savelogo = nullptr;

    QMenu* logo_menu = nullptr;
    QMenu* Help_menu = nullptr;
    QAction* Logo_new = nullptr;
    QAction* logo_open_f = nullptr;
    QAction* logo_save_f = nullptr;
    QAction* logo_phone_d = nullptr;
    QAction* logo_phone_u = nullptr;
    QAction* logo_web_d = nullptr;
    QAction* logo_web_u = nullptr;
    QAction* logo_send = nullptr;
    QAction* logo_invert = nullptr;
    QAction* close_menu = nullptr;
    QAction* help = nullptr;

    int last_mouse_col = 0;
    int last_mouse_row = 0;

    // Procedures that other windows call on the one main window.
    void update_caption();
    void new_logo_1();
    void invert_1();
    void openlogo_1();
    void savelogo_1();
    void from_net1();
    void to_net1();
    void down_1();
    void up_1();
    void send_1();
    void help_1();

    // Files: open_logo reads logo_path/logo_name; save_logo writes logo_path.
    // A file that cannot be read is reported; open_logo then returns false and
    // leaves the logo, logo_bits and the caption as they were.
    bool open_logo();
    // Paints logo_bits into both grids. From open_logo it first reads a NOL or MCN
    // file into logo_bits; the download browser asks for the buffer as it stands.
    enum class PaintFrom { file, buffer };
    bool paintlogo(PaintFrom from = PaintFrom::file);
    void save_logo();
    QString from_hex_to_bin(const QString& hex) const;

    // Writes one pixel to both grids.
    void set_pixel(int row, int col, logo::Colour colour);
    // The editing grid as a bit string.
    QString grid_bits() const;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void build_menu();
    void build_buttons();
    void activate();
    void clear_grids();
    // Both grids cleared, then the set pixels of a bit string painted in one redraw.
    void paint_bits(std::string_view bits);
    void toggle_current();
    void MSFlexGrid1_Click();
    void MSFlexGrid1_MouseMove(Qt::MouseButtons buttons);

    QPixmap background_;
};
