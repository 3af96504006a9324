// Test doubles for the places where a person, the desktop or a phone answers.
#pragma once

#include "phone/link/phone_link.h"
#include "platform/seams.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

struct RecordedMessage {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

class RecordingMessages final : public MessageBoxes {
public:
    explicit RecordingMessages(std::vector<RecordedMessage>& log) : log_(log) {}
    void message(QWidget*, QMessageBox::Icon icon, const QString& title, const QString& text) override
    {
        log_.push_back({icon, title, text});
    }

private:
    std::vector<RecordedMessage>& log_;
};

// Shows the window without a modal loop, lets the test act on it, and closes it
// if the test left it open. The test's actions are real events on real widgets.
class ScriptedModal final : public ModalRunner {
public:
    using Script = std::function<void(QDialog&)>;
    explicit ScriptedModal(std::vector<Script>& scripts) : scripts_(scripts) {}
    void run(QDialog& dialog) override
    {
        dialog.show();
        if (!scripts_.empty()) {
            Script s = std::move(scripts_.front());
            scripts_.erase(scripts_.begin());
            s(dialog);
        }
        if (dialog.isVisible())
            dialog.reject();
    }

private:
    std::vector<Script>& scripts_;
};

class RecordingShell final : public ShellOpen {
public:
    explicit RecordingShell(QStringList& opened, bool answers = true) : opened_(opened), answers_(answers) {}
    bool open(QWidget*, const QString& path) override
    {
        opened_ << path;
        return answers_;
    }

private:
    QStringList& opened_;
    bool answers_;  // false: a desktop with nothing to show the document
};

// A phone link that records what is asked of it.
class FakePhoneLink final : public PhoneLink {
public:
    struct Log {
        bool connected = false;
        int disconnects = 0;
    };
    explicit FakePhoneLink(Log& log) : log_(log) {}
    bool Connected() override { return log_.connected; }
    void Connect(const std::string&) override { log_.connected = true; }
    void Disconnect() override
    {
        ++log_.disconnects;
        log_.connected = false;
    }
    std::string NetCode() override { return "230 02"; }
    PhoneLogo& Logo() override { throw PhoneLinkError("no logo in this double"); }

private:
    Log& log_;
};
