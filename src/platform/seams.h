// Where a person or the desktop answers: message boxes, modal windows and the
// shell's "open". Each is an interface so that tests can answer in place of a person.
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
    // The desktop's "Open" action on a document; its outcome is not reported.
    virtual void open(QWidget* owner, const QString& path) = 0;
};

struct Services {
    Services();
    std::unique_ptr<MessageBoxes> messages;
    std::unique_ptr<ModalRunner> modal;
    std::unique_ptr<ShellOpen> shell;
};
