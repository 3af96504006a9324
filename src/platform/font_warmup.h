#pragma once

#include <thread>

// Reading the system's font configuration and building the font list take about as
// long as connecting to the display and building the main window. A second thread
// does the font work meanwhile: the first step before the application object exists,
// the second once it does. Both are joined before the warm-up object goes away.
class FontWarmup {
public:
    FontWarmup();
    ~FontWarmup();
    FontWarmup(const FontWarmup&) = delete;
    FontWarmup& operator=(const FontWarmup&) = delete;

    // Call right after the application object is made.
    void application_ready();

private:
    std::thread thread_;
};
