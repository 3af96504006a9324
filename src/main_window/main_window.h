// The main window ("Form1"): the magnified editing grid, its preview, the menu and the
// nine image buttons. It owns the logo document, the phone link and the HTTP transfer,
// and starts every other window; dialogs hand back what the user chose and the work is
// done here, once.
#pragma once

#include "document/logo_document.h"
#include "phone/link/phone_link.h"
#include "platform/command_gate.h"
#include "platform/grid_control.h"
#include "platform/image_button.h"
#include "platform/seams.h"
#include "shared/module1.h"

#include <QImage>
#include <QMainWindow>
#include <memory>

class DocumentView;
class DrawingTools;
class ToolStrip;
class EditCommands;
class PhoneCommands;
class QAction;
class QMenu;
class Transfer;
namespace files {
class FileError;
}

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(Module1& module1, std::unique_ptr<PhoneLink> link = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Where a person or the desktop answers; tests put their own in.
    Services& services() { return services_; }

    LogoDocument& document() { return document_; }
    const logo::Bitmap& logo() const { return document_.bitmap(); }

    // The one way a logo file comes in: the open dialog, the command line and a dropped
    // file. NOL and MCN are told by the name, pictures by the path. A file that cannot be
    // read is reported and nothing changes; otherwise the logo, its name and path are one step.
    bool open_logo(const QString& path, const QString& name);
    // Writes the logo to path in the type the path names and takes name and path for the
    // logo. A file that cannot be written is reported and nothing changes.
    bool save_logo(const QString& path, const QString& name);
    // Title bar: app_title and the logo's name.
    void update_caption();

    QString from_hex_to_bin(const QString& hex) const;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void build_menu();
    void build_kind_menu();
    void tick_kind();
    void build_edit_menu();
    // The grids, the preview and the tool strip placed for the logo's size: the operator
    // logo's places for 72 x 14, a taller editing grid over the preview otherwise.
    void lay_out(logo::Size size);
    void build_buttons();
    void activate();
    void edit_grid_clicked();
    void edit_grid_mouse_moved(Qt::MouseButtons buttons);
    // A path without a folder is taken to be in the program's folder.
    static QString in_program_folder(const QString& path);
    // A file that could not be read or written, in a message box.
    void report(const files::FileError& e, const char* action);

    // The commands behind the menu entries and their buttons.
    void new_logo();
    // A new logo of the kind, in its size: one step.
    void choose_kind(logo::Kind kind);
    void open_file();
    void save_file();
    void download_from_phone();
    void upload_to_phone();
    void choose_phone_port();
    void send_as_sms();
    // The web database keeps 72 x 14 logos; other sizes are told so.
    bool web_holds_the_kind();
    void download_from_web();
    void upload_to_web();
    void invert_logo();
    void show_help();
    void undo();
    void redo();

    Module1& module1_;
    Services services_;
    LogoDocument document_;
    std::unique_ptr<PhoneLink> phone_;
    Transfer* inet_ = nullptr;  // "Inet1": the HTTP transfer both web windows share
    // One phone, file or web command at a time: they hand control to the event loop
    // while they wait, and closing the window waits for them.
    CommandGate gate_;

    // Views of the document.
    GridControl* edit_grid_ = nullptr;
    GridControl* preview_grid_ = nullptr;
    DocumentView* view_ = nullptr;
    DrawingTools* tools_ = nullptr;  // the tools on the editing grid, their menu and strip
    ToolStrip* tool_strip_ = nullptr;
    int edit_cell_twips_ = 97;  // the cell sizes of the layout, which activation restores
    int preview_cell_twips_ = 23;
    EditCommands* edits_ = nullptr;  // clipboard, flips and shifts, pictures imported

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
    QMenu* kind_menu_ = nullptr;
    QMenu* edit_menu_ = nullptr;
    QMenu* help_menu_ = nullptr;
    QAction* new_action_ = nullptr;
    QAction* open_action_ = nullptr;
    QAction* save_action_ = nullptr;
    QAction* phone_download_action_ = nullptr;
    QAction* phone_upload_action_ = nullptr;
    QAction* phone_port_action_ = nullptr;
    QAction* web_download_action_ = nullptr;
    QAction* web_upload_action_ = nullptr;
    QAction* sms_action_ = nullptr;
    QAction* invert_action_ = nullptr;
    QAction* exit_action_ = nullptr;
    QAction* undo_action_ = nullptr;
    QAction* redo_action_ = nullptr;
    QAction* help_action_ = nullptr;

    // The cell the pointer was last seen over, so that a drag toggles each cell once.
    int last_mouse_col_ = 0;
    int last_mouse_row_ = 0;

    bool background_for_operator_layout_ = true;
    std::unique_ptr<PhoneCommands> phone_commands_;
};
