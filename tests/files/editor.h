// A main window whose message boxes and modal windows are answered by the test.
#pragma once

#include "main_window/form1.h"
#include "support/fakes.h"

#include <string>
#include <vector>

struct Editor {
    Module1 module1;
    std::vector<RecordedMessage> messages;
    std::vector<ScriptedModal::Script> scripts;
    Form1 form{module1};

    Editor()
    {
        form.services.messages = std::make_unique<RecordingMessages>(messages);
        form.services.modal = std::make_unique<ScriptedModal>(scripts);
    }

    void draw(const std::string& bits)
    {
        for (int y = 0; y < logo::HEIGHT; ++y)
            for (int x = 0; x < logo::WIDTH; ++x)
                form.set_pixel(y, x, logo::bit_is_set(bits, x, y) ? logo::SET_COLOUR : 0);
    }
    std::string bits() const { return form.grid_bits().toStdString(); }
    // What the preview grid shows must always match the editing grid.
    std::string preview_bits() const { return logo::bits_from_cells(form.MSFlexGrid2->cells()); }
    QString caption() const { return form.windowTitle(); }

    bool open(const QString& path, const QString& name)
    {
        module1.logo_path = path;
        module1.logo_name = name;
        return form.open_logo();
    }
    void save(const QString& path)
    {
        module1.logo_path = path;
        form.save_logo();
    }
};
