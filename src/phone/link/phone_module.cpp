// The phone backend as a module that the editor loads when it first reaches for a phone.
#include "phone/link/phone_module.h"

#include "phone/link/gammu_link.h"
#include "phone/link/serial_ports.h"

extern "C" Q_DECL_EXPORT PhoneLink* mosaicon_new_phone_link() { return make_gammu_phone_link().release(); }

extern "C" Q_DECL_EXPORT void mosaicon_list_serial_ports(QStringList* names) { *names = serial_port_names(); }
