// The variables shared by every window for the whole run. One instance lives in
// main(); the main window hands it to every window it starts.
#pragma once

#include "mosaicon_config.h"
#include "protocol/reply.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

// One logo of a search reply from the logo server, as the server sent it.
using web_logo = protocol::WebLogo;

inline constexpr char APP_TITLE[] = "Mosaicon v. " MOSAICON_VERSION;

// The logo itself, its name and path belong to the logo document (src/document/);
// what stays here is what the windows share beside it.
struct Module1 {
    QString app_title = QString::fromLatin1(APP_TITLE);
    QString last_dir;
    // The last logo read from a NOL or MCN file or taken from the web, as a bit string:
    // opening a name of no known type shows it again.
    QString logo_bits;
    QString net_code;  // read from the phone at connection

    // The download browser's page state. The page count is the server's text.
    std::vector<web_logo> logo_list;
    std::int16_t page_no = 0;
    std::string page_count;
    int list_offset = 0;
    bool results_held = false;
    QString held_category;
};
