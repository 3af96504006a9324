// The variables shared by every window for the whole run. One instance lives in
// main(); the main window hands it to every window it starts.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One logo of a search reply from the logo server.
struct web_logo {
    QString name;
    std::int16_t count = 0;
    QString hex;  // 252 characters, padded with blanks
};

struct Module1 {
    QString app_title = QStringLiteral("Mosaicon v. 1.1");
    QString logo_name;
    QString logo_path;
    QString last_dir;
    QString logo_bits;
    QString net_code;

    // The download browser's page state.
    std::vector<web_logo> logo_list;
    std::int16_t page_no = 0;
    QString page_count;
    int list_offset = 0;
    bool results_held = false;
    QString held_category;
};
