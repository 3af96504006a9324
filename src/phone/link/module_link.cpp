#include "phone/link/module_link.h"

#include "phone/link/phone_module.h"
#include "phone/link/serial_ports.h"
#include "platform/modules.h"

#include <atomic>
#include <mutex>

namespace {
template <typename Fn>
Fn phone_module_entry(const char* symbol)
{
    return reinterpret_cast<Fn>(module_entry(MOSAICON_PHONE_MODULE, symbol));
}

class ModuleLink final : public PhoneLink {
public:
    // Not yet loaded means not yet connected.
    bool Connected() override
    {
        PhoneLink* link = loaded_.load();
        return link != nullptr && link->Connected();
    }
    void Connect(const std::string& port) override { backend().Connect(port); }
    void Disconnect() override { backend().Disconnect(); }
    std::string NetCode() override { return backend().NetCode(); }
    PhoneLogo& Logo() override { return backend().Logo(); }
    // From another thread, while a call waits for the phone.
    void cancel() override
    {
        if (PhoneLink* link = loaded_.load())
            link->cancel();
    }

private:
    PhoneLink& backend()
    {
        // Calls run on the worker's thread; one that fails to load tries again next time.
        const std::lock_guard lock(load_mutex_);
        if (!link_) {
            try {
                link_.reset(phone_module_entry<mosaicon_new_phone_link_fn>(MOSAICON_NEW_PHONE_LINK)());
            } catch (const std::runtime_error& e) {
                throw PhoneLinkError(std::string("The phone link cannot be loaded: ") + e.what());
            }
            loaded_ = link_.get();
        }
        return *link_;
    }

    std::mutex load_mutex_;
    std::unique_ptr<PhoneLink> link_;
    std::atomic<PhoneLink*> loaded_{nullptr};
};
}  // namespace

std::unique_ptr<PhoneLink> make_module_phone_link() { return std::make_unique<ModuleLink>(); }

// The editor's list of serial ports: none when the module cannot be loaded, as on a
// computer without serial ports.
QStringList serial_port_names()
{
    QStringList names;
    try {
        phone_module_entry<mosaicon_list_serial_ports_fn>(MOSAICON_LIST_SERIAL_PORTS)(&names);
    } catch (const std::runtime_error&) {
    }
    return names;
}
