// A main window whose message boxes and modal windows are answered by the test.
#pragma once

#include "main_window/main_window.h"
#include "support/fakes.h"
#include "support/widgets.h"

#include <QAction>
#include <QTest>
#include <string>
#include <vector>

struct Editor {
    Module1 module1;
    std::vector<RecordedMessage> messages;
    std::vector<ScriptedModal::Script> scripts;
    MainWindow form{module1};

    Editor()
    {
        form.services().messages = std::make_unique<RecordingMessages>(messages);
        form.services().modal = std::make_unique<ScriptedModal>(scripts);
    }
    // A scripted dialog that never ran fails the test it was written for.
    ~Editor() { QTest::qVerify(scripts.empty(), "scripts.empty()", "a scripted dialog never ran", __FILE__, __LINE__); }

    // The menu's commands, as a user picks them.
    void new_logo() { child<QAction>(form, "Logo_new")->trigger(); }
    void open_file() { child<QAction>(form, "logo_open_f")->trigger(); }
    void save_file() { child<QAction>(form, "logo_save_f")->trigger(); }

    void draw(const std::string& bits) { form.document().apply(QStringLiteral("Draw"), logo::Bitmap::from_bits(bits)); }
    std::string bits() const { return form.logo().bits(); }
    // What the preview grid shows must always match the editing grid.
    std::string preview_bits() const { return bitmap_of(*child<GridControl>(form, "MSFlexGrid2")).bits(); }
    QString caption() const { return form.windowTitle(); }
    QString name() { return form.document().name(); }
    QString path() { return form.document().path(); }
    void rename(const QString& name) { form.document().rename(name, form.document().path()); }

    bool open(const QString& path, const QString& name) { return form.open_logo(path, name); }
    void save(const QString& path) { form.save_logo(path, form.document().name()); }
};
