// What a window may ask of the window that holds the logo being edited. Dialogs and
// the phone and web windows get this and Module1, never the main window itself, so
// they sit beside main_window/ in the include graph instead of above and below it.
#pragma once

#include "model/logo.h"

class LogoHost {
public:
    // Reads the file at Module1's logo_path (the type from logo_name for NOL and MCN)
    // into the grids. A file that cannot be read is reported; the result is then false
    // and the logo, logo_bits and the caption stay as they were.
    virtual bool open_logo() = 0;
    // Paints logo_bits into the grids; from a file, it first reads a NOL or MCN file
    // into logo_bits. The download browser paints the buffer as it stands.
    enum class PaintFrom { file, buffer };
    virtual bool paintlogo(PaintFrom from = PaintFrom::file) = 0;
    // Writes the logo to Module1's logo_path in the format the path names (the last of
    // several). A file that cannot be written is reported; the result is then false and
    // the caption stays as it was.
    virtual bool save_logo() = 0;
    // Title bar: app_title and logo_name.
    virtual void update_caption() = 0;

    // The logo in the editing grid, and a logo put into it (and its preview).
    virtual logo::Bitmap logo() const = 0;
    virtual void set_logo(const logo::Bitmap& logo) = 0;

protected:
    ~LogoHost() = default;
};
