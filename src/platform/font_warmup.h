#pragma once

#include <functional>
#include <thread>

// Reading the system's font configuration and building the font list take about as
// long as connecting to the display and building the main window. A second thread
// does the font work meanwhile: the first step before the application object exists,
// the second once it does. The default steps are the editor's; tests give their own.
class FontWarmup {
public:
    using Step = std::function<void()>;
    FontWarmup();
    FontWarmup(Step before_application, Step with_application);
    ~FontWarmup();
    FontWarmup(const FontWarmup&) = delete;
    FontWarmup& operator=(const FontWarmup&) = delete;

    // Call right after the application object is made. The second step uses the
    // application's font database, so it must end before the application does: the
    // thread returned joins it when it goes, so declare it after the application object.
    [[nodiscard]] std::jthread application_ready();

private:
    void start(Step before_application, Step with_application);

    Step with_application_;
    std::thread first_;
};
