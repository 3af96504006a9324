// Network threads answer what memory holds; work that waits, on the database
// or on another request's database work, runs on the HTTP layer's pool.
// Code about to wait calls about_to_wait(): on a network thread it throws
// WouldWait, and the HTTP layer hands the request to the pool, where it is
// asked again from the start.
#pragma once

namespace server {

struct WouldWait {};

inline thread_local bool on_network_thread = false;

inline void about_to_wait()
{
    if (on_network_thread)
        throw WouldWait{};
}

}  // namespace server
