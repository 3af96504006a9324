// The transfer's network half as a module that the editor loads with its first request.
#include "web/transfer_engine.h"

extern "C" Q_DECL_EXPORT TransferEngine* mosaicon_new_transfer_engine() { return make_transfer_engine().release(); }
