#include "phone/link/worker_link.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

// One call on the worker. The waiting side clears `waker` before it stops
// waiting, so a worker that outlives the wait never touches the event loop.
struct Job {
    std::mutex mutex;
    std::condition_variable finished;
    QAbstractEventDispatcher* waker = nullptr;
    bool done = false;
    std::exception_ptr error;
};

// Handles the calling thread's events until the job is done or the time is up.
bool wait_for(Job& job, std::chrono::milliseconds limit)
{
    const Clock::time_point until = Clock::now() + limit;
    if (job.waker == nullptr) {
        std::unique_lock lock(job.mutex);
        return job.finished.wait_until(lock, until, [&] { return job.done; });
    }
    QTimer alarm;  // wakes the pump at the deadline
    alarm.setSingleShot(true);
    alarm.setTimerType(Qt::PreciseTimer);
    for (;;) {
        {
            std::lock_guard lock(job.mutex);
            if (job.done)
                return true;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0)
            return false;
        // A timer may fire a little early: set it again for what is left.
        if (!alarm.isActive())
            alarm.start(left);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

std::string seconds(std::chrono::milliseconds t) { return std::to_string((t.count() + 999) / 1000) + " s"; }

class WorkerLink;

class WorkerLogo final : public PhoneLogo {
public:
    explicit WorkerLogo(WorkerLink& link) : link_(link) {}
    std::int16_t SendFailed() override { return inner().SendFailed(); }
    void Store() override;
    void Fetch(std::int32_t kind, bool flag) override;
    std::int16_t Pixel(std::int16_t x, std::int16_t y) override { return inner().Pixel(x, y); }
    void SetPixel(std::int16_t x, std::int16_t y, std::int16_t value) override { inner().SetPixel(x, y, value); }
    void SetKind(std::int32_t kind) override { inner().SetKind(kind); }
    void SetNetCode(const std::string& code) override { inner().SetNetCode(code); }
    std::int16_t LogoWidth() override { return inner().LogoWidth(); }
    std::int16_t LogoHeight() override { return inner().LogoHeight(); }
    void SendSms(const std::string& number) override;
    void SetGroup(std::int16_t group) override { inner().SetGroup(group); }
    std::string GroupName() override { return inner().GroupName(); }
    void SetGroupName(const std::string& name) override { inner().SetGroupName(name); }
    void SetText(const std::string& text) override { inner().SetText(text); }

private:
    PhoneLogo& inner();
    WorkerLink& link_;
};

class WorkerLink final : public PhoneLink {
public:
    WorkerLink(PhoneLinkFactory make_backend, WorkerDeadlines deadlines)
        : make_backend_(std::move(make_backend)), deadlines_(deadlines), backend_(make_backend_())
    {
    }

    bool Connected() override { return backend_->Connected(); }
    void Connect(const std::string& port) override
    {
        run(deadlines_.call, [port](PhoneLink& b) { b.Connect(port); });
    }
    void Disconnect() override
    {
        run(deadlines_.call, [](PhoneLink& b) { b.Disconnect(); });
    }
    std::string NetCode() override
    {
        std::string code;
        run(deadlines_.call, [&code](PhoneLink& b) { code = b.NetCode(); });
        return code;
    }
    PhoneLogo& Logo() override { return logo_; }
    void cancel() override { backend_->cancel(); }

    PhoneLink& backend() { return *backend_; }
    const WorkerDeadlines& deadlines() const { return deadlines_; }

    // Runs `call` on a worker thread and waits for it, handling this thread's
    // events meanwhile; rethrows what the call threw.
    void run(std::chrono::milliseconds deadline, std::function<void(PhoneLink&)> call)
    {
        if (running_)
            throw PhoneLinkError("The phone is still busy with the previous command");
        running_ = true;
        struct Running {
            bool& flag;
            ~Running() { flag = false; }
        } running{running_};

        auto job = std::make_shared<Job>();
        if (QCoreApplication::instance() != nullptr)
            job->waker = QAbstractEventDispatcher::instance(QThread::currentThread());
        std::shared_ptr<PhoneLink> backend = backend_;
        std::thread worker([job, backend, call = std::move(call)] {
            std::exception_ptr error;
            try {
                call(*backend);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(job->mutex);
            job->error = error;
            job->done = true;
            job->finished.notify_all();
            if (job->waker != nullptr)
                job->waker->wakeUp();
        });

        const bool in_time = wait_for(*job, deadline);
        bool finished = in_time;
        if (!in_time) {
            backend->cancel();
            finished = wait_for(*job, deadlines_.grace);
        }
        {
            std::lock_guard lock(job->mutex);
            job->waker = nullptr;
        }
        if (finished)
            worker.join();
        else {
            // Stuck inside the library: let it finish on its own with its backend.
            worker.detach();
            backend_ = make_backend_();
        }
        if (!in_time)
            throw PhoneLinkError("The phone did not answer within " + seconds(deadline));
        if (job->error)
            std::rethrow_exception(job->error);
    }

private:
    PhoneLinkFactory make_backend_;
    WorkerDeadlines deadlines_;
    std::shared_ptr<PhoneLink> backend_;
    WorkerLogo logo_{*this};
    bool running_ = false;
};

PhoneLogo& WorkerLogo::inner() { return link_.backend().Logo(); }

void WorkerLogo::Fetch(std::int32_t kind, bool flag)
{
    link_.run(link_.deadlines().call, [kind, flag](PhoneLink& b) { b.Logo().Fetch(kind, flag); });
}

void WorkerLogo::Store()
{
    link_.run(link_.deadlines().call, [](PhoneLink& b) { b.Logo().Store(); });
}

void WorkerLogo::SendSms(const std::string& number)
{
    link_.run(link_.deadlines().send, [number](PhoneLink& b) { b.Logo().SendSms(number); });
}
}  // namespace

std::unique_ptr<PhoneLink> make_worker_phone_link(PhoneLinkFactory make_backend, WorkerDeadlines deadlines)
{
    return std::make_unique<WorkerLink>(std::move(make_backend), deadlines);
}
