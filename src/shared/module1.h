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

struct Module1 {
    QString app_title = QString::fromLatin1(APP_TITLE);
    QString logo_name;
    QString logo_path;
    QString last_dir;
    QString logo_bits;
    QString net_code;

    // The download browser's page state. The page count is the server's text.
    std::vector<web_logo> logo_list;
    std::int16_t page_no = 0;
    std::string page_count;
    int list_offset = 0;
    bool results_held = false;
    QString held_category;
};
