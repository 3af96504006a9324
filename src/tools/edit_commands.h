// The Edit menu's clipboard and transformations, and pictures brought in as logos:
// "Import picture...", a pasted picture and a file dropped on the window all go through
// the one import dialog. Each change is one document step.
#pragma once

#include "dialogs/import_dialog.h"

#include <QObject>
#include <QString>
#include <functional>

class CommandGate;
class LogoDocument;
class QAction;
class QMenu;
class QMimeData;
class QWidget;
struct Services;

namespace logo_clipboard {
// The logo as the clipboard carries it: as text (14 lines of '#' and '.'), as the
// 72 x 14 picture (BMP) and as an enlargement eight times its size (PNG).
QMimeData* mime_of(const logo::Bitmap& logo);
// A logo in that text form, with line ends of any system; no value for anything else.
std::optional<logo::Bitmap> logo_of_text(const QString& text);
}  // namespace logo_clipboard

class EditCommands : public QObject {
    Q_OBJECT
public:
    // open_file opens a logo file as the Open command does.
    EditCommands(LogoDocument& document, Services& services, CommandGate& gate, const QString& title, QWidget* window,
                 std::function<void(const QString& path)> open_file);

    void add_clipboard(QMenu& menu);        // Cut, Copy, Paste
    void add_transformations(QMenu& menu);  // flips, shifts, Clear
    QAction* import_action() const { return import_action_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QAction* add(QMenu& menu, const char* name, const QString& caption, const QList<QKeySequence>& keys,
                 std::function<void()> command);
    void change(const char* step, const logo::Bitmap& after);
    void copy();
    void cut();
    void paste();
    void import_file();
    void drop(const QString& path);
    // The import dialog for a decoded picture, or the reason it could not be decoded. The
    // caller holds the command gate.
    void import(const import_picture::Decoded& picture, const QString& what);

    LogoDocument& document_;
    Services& services_;
    CommandGate& gate_;
    const QString& title_;
    QWidget* window_;
    std::function<void(const QString&)> open_file_;
    QAction* import_action_ = nullptr;
};
