// Keeps the window live while the phone works: the calls that wait for the phone
// run on a worker thread, and the calling thread handles its events meanwhile. A
// call that outlives its deadline is cancelled and fails with PhoneLinkError.
#pragma once

#include "phone/link/phone_link.h"

#include <chrono>
#include <functional>
#include <memory>

struct WorkerDeadlines {
    std::chrono::milliseconds call{25000};
    std::chrono::milliseconds send{55000};  // the network's report on an SMS takes longer
    // After a cancel, for the call to give up. A call still running then is left to
    // finish on its own, and a fresh backend takes its place.
    std::chrono::milliseconds grace{5000};
};

using PhoneLinkFactory = std::function<std::unique_ptr<PhoneLink>()>;

std::unique_ptr<PhoneLink> make_worker_phone_link(PhoneLinkFactory make_backend, WorkerDeadlines deadlines = {});
