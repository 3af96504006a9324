#pragma once

#include <thread>

// Reading the system's font configuration takes about as long as connecting to the
// display; starting it on a second thread before the application object lets the two
// overlap. Join the thread before the first window is built.
std::thread start_font_warmup();
