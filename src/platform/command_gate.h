// One command at a time. A command that waits for a phone or a server keeps the
// window handling events, so the user can start another one meanwhile: that one
// does nothing. Work held back until the running command ends (closing the
// window) is queued with after_current().
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

class CommandGate {
public:
    // Held for as long as a command runs; false when another one already runs.
    class [[nodiscard]] Pass {
    public:
        explicit operator bool() const { return gate_ != nullptr; }
        Pass(Pass&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        Pass& operator=(Pass&&) = delete;
        ~Pass()
        {
            if (gate_ != nullptr)
                gate_->leave();
        }

    private:
        friend class CommandGate;
        explicit Pass(CommandGate* gate) : gate_(gate) {}
        CommandGate* gate_;
    };

    Pass enter()
    {
        if (busy_)
            return Pass(nullptr);
        busy_ = true;
        return Pass(this);
    }

    bool busy() const { return busy_; }

    // Runs `work` from the event loop once the running command has ended; at once
    // (from the event loop too) when none runs.
    void after_current(QObject* context, std::function<void()> work)
    {
        if (!busy_) {
            QTimer::singleShot(0, context, std::move(work));
            return;
        }
        held_.push_back({context, std::move(work)});
    }

private:
    void leave()
    {
        busy_ = false;
        for (auto& [context, work] : std::exchange(held_, {}))
            if (context)
                QTimer::singleShot(0, context.data(), std::move(work));
    }

    bool busy_ = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> held_;
};
