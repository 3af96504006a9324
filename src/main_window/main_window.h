// The main window ("Form1"): the magnified editing grid, its preview, the menu and the
// nine image buttons. It owns the phone link and starts every other window, handing
// each one Module1 and itself as a LogoHost.
#pragma once

#include "phone/link/phone_link.h"
#include "platform/command_gate.h"
#include "platform/grid_control.h"
#include "platform/image_button.h"
#include "platform/seams.h"
#include "shared/logo_host.h"
#include "shared/module1.h"

#include <QImage>
#include <QMainWindow>
#include <memory>

class PhoneCommands;
class QAction;
class QMenu;
class Transfer;
namespace files {
class FileError;
}

class MainWindow : public QMainWindow, public LogoHost {
    Q_OBJECT
public:
    explicit MainWindow(Module1& module1, std::unique_ptr<PhoneLink> link = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Where a person or the desktop answers; tests put their own in.
    Services& services() { return services_; }

    // LogoHost
    bool open_logo() override;
    bool paintlogo(PaintFrom from = PaintFrom::file) override;
    bool save_logo() override;
    void update_caption() override;
    logo::Bitmap logo() const override;
    void set_logo(const logo::Bitmap& logo) override;

    QString from_hex_to_bin(const QString& hex) const;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void build_menu();
    void build_buttons();
    void activate();
    void toggle_current();
    void edit_grid_clicked();
    void edit_grid_mouse_moved(Qt::MouseButtons buttons);
    // A file that could not be read or written, in a message box.
    void report(const files::FileError& e, const char* action);

    // The commands behind the menu entries and their buttons.
    void new_logo();
    void open_file();
    void save_file();
    void download_from_phone();
    void upload_to_phone();
    void send_as_sms();
    void download_from_web();
    void upload_to_web();
    void invert_logo();
    void show_help();

    Module1& module1_;
    Services services_;
    std::unique_ptr<PhoneLink> phone_;
    Transfer* inet_ = nullptr;  // "Inet1": the HTTP transfer both web windows share
    // One phone, file or web command at a time: they hand control to the event loop
    // while they wait, and closing the window waits for them.
    CommandGate gate_;

    GridControl* edit_grid_ = nullptr;     // the logo lives here
    GridControl* preview_grid_ = nullptr;  // only ever written
    QImage picture_;                       // hidden 72 x 14 picture, white background

    // Buttons and menu entries, named by the command they run.
    ImageButton* new_button_ = nullptr;
    ImageButton* invert_button_ = nullptr;
    ImageButton* sms_button_ = nullptr;
    ImageButton* web_download_button_ = nullptr;
    ImageButton* phone_download_button_ = nullptr;
    ImageButton* open_button_ = nullptr;
    ImageButton* web_upload_button_ = nullptr;
    ImageButton* phone_upload_button_ = nullptr;
    ImageButton* save_button_ = nullptr;

    QMenu* logo_menu_ = nullptr;
    QMenu* help_menu_ = nullptr;
    QAction* new_action_ = nullptr;
    QAction* open_action_ = nullptr;
    QAction* save_action_ = nullptr;
    QAction* phone_download_action_ = nullptr;
    QAction* phone_upload_action_ = nullptr;
    QAction* web_download_action_ = nullptr;
    QAction* web_upload_action_ = nullptr;
    QAction* sms_action_ = nullptr;
    QAction* invert_action_ = nullptr;
    QAction* exit_action_ = nullptr;
    QAction* help_action_ = nullptr;

    // The cell the pointer was last seen over, so that a drag toggles each cell once.
    int last_mouse_col_ = 0;
    int last_mouse_row_ = 0;

    QPixmap background_;
    std::unique_ptr<PhoneCommands> phone_commands_;
};
