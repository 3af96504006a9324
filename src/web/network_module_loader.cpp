// The editor's transfer engine: from the network module, loaded on the first request.
#include "platform/modules.h"
#include "web/transfer_engine.h"

std::unique_ptr<TransferEngine> make_transfer_engine()
{
    return std::unique_ptr<TransferEngine>(
        reinterpret_cast<mosaicon_new_transfer_engine_fn>(module_entry(MOSAICON_NETWORK_MODULE, MOSAICON_NEW_TRANSFER_ENGINE))());
}
