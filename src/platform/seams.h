// Where a person or the desktop answers: message boxes, modal windows, the shell's
// "open" and the per-user settings. Each is an interface so that tests can answer in
// place of a person, or keep their settings in a folder of their own.
#pragma once

#include <QMessageBox>
#include <QString>
#include <memory>

class QDialog;
class QWidget;

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void message(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text) = 0;
};

class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    // Shows the window modally and returns when it has closed.
    virtual void run(QDialog& dialog) = 0;
};

class ShellOpen {
public:
    virtual ~ShellOpen() = default;
    // The desktop's "Open" action on a document. False only when the document exists
    // and nothing on the desktop would show it.
    virtual bool open(QWidget* owner, const QString& path) = 0;
};

// String values kept between runs, by section and key.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // Empty when the key was never written.
    virtual QString value(const QString& section, const QString& key) = 0;
    virtual void set_value(const QString& section, const QString& key, const QString& value) = 0;
};

// The user's own store: organization and application "TELORIKA" in the platform's
// native place (~/.config/TELORIKA/TELORIKA.conf on Linux); or, given a path, an
// INI file there.
std::unique_ptr<SettingsStore> make_settings_store(const QString& ini_path = {});

struct Services {
    Services();
    std::unique_ptr<MessageBoxes> messages;
    std::unique_ptr<ModalRunner> modal;
    std::unique_ptr<ShellOpen> shell;
    std::unique_ptr<SettingsStore> settings;
};
