// The half of the transfer that needs Qt Network. The editor loads it from the network
// module when its first request starts (network_module_loader.cpp), so that the network
// libraries cost its start nothing; the tests and benchmarks link transfer_network.cpp.
#pragma once

#include "web/transfer.h"

#include <QUrl>
#include <memory>

class TransferEngine {
public:
    virtual ~TransferEngine() = default;
    // GET url, waiting while the event loop runs, for at most limit.
    virtual Transfer::Result get(const QUrl& url, std::chrono::milliseconds limit) = 0;
    // Ends every get under way: they come back abandoned.
    virtual void abandon() = 0;
};

// Throws std::runtime_error when the engine cannot be had.
std::unique_ptr<TransferEngine> make_transfer_engine();

extern "C" {
// A new engine, for the caller to delete.
using mosaicon_new_transfer_engine_fn = TransferEngine* (*)();
}
inline constexpr char MOSAICON_NETWORK_MODULE[] = "mosaicon-network.so";
inline constexpr char MOSAICON_NEW_TRANSFER_ENGINE[] = "mosaicon_new_transfer_engine";
