/*
 * Serves a phone over a pseudo-terminal. The constructor opens the master side and keeps the
 * slave's name as the device the computer opens, and run then loops polling the master. Incoming
 * bytes go to the frame reader, and each frame other than an acknowledgement is acknowledged at
 * once unless the line is silent. Whole messages from the assembler go to the phone, whose replies
 * are encoded with the shared sequence counter and queued for the configured delay. Queued frames
 * are written when due, paced to the baud rate, with the faults asked for applied: silence,
 * corrupted frames, and a cable pulled after a count of frames.
 */
#include "virtual_phone/phone_line.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace virtual_phone {

namespace {

using namespace std::chrono_literals;

// How often the loop looks at half frames and at the stop flag when the line is quiet.
constexpr auto IDLE_TICK = 50ms;
// How long a reply may wait for a computer that does not read.
constexpr auto WRITE_PATIENCE = 1s;

std::runtime_error system_error(const std::string& what)
{
    // errno is read here, so this must be built straight after the failing call, before anything
    // else can change it.
    return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

PhoneLine::PhoneLine(Phone& phone, const Options& options, Log log)
    : phone_(phone), options_(options), log_(std::move(log))
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) throw system_error("cannot open a pseudo-terminal");
    char name[128];
    // ptsname_r puts the slave's path in name, and that path becomes device_. The master is closed
    // before throwing because a constructor that throws gets no destructor.
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        throw system_error("cannot set up the pseudo-terminal");
    }
    device_ = name;
    // Raw from the start: a computer that writes before setting the line up must not
    // get its bytes echoed or cooked.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // If the slave cannot be opened the line keeps its default settings; this is not treated as an
    // error.
    if (slave >= 0) {
        termios raw{};
        if (::tcgetattr(slave, &raw) == 0) {
            ::cfmakeraw(&raw);
            ::tcsetattr(slave, TCSANOW, &raw);
        }
        ::close(slave);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PhoneLine::~PhoneLine()
{
    if (master_ >= 0) ::close(master_);
}

// When silent, frames are still read but nothing at all is written, not even acknowledgements.
bool PhoneLine::silent() const { return options_.no_answer || cable_pulled_; }

void PhoneLine::run(const volatile std::sig_atomic_t& stop)
{
    // stop is only checked once per pass, so it is noticed within one poll wait of at most
    // IDLE_TICK.
    while (!stop) {
        auto now = fbus::Clock::now();
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(IDLE_TICK);
        // Replies are pushed with now plus a fixed delay, so the front of the queue is always the
        // earliest due. A reply due in 20 ms gives a 20 ms wait, one overdue gives 0, and one due
        // in 300 ms gives 50 ms.
        if (!pending_.empty())
            wait = std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(pending_.front().due - now),
                              0ms, wait);
        pollfd p{master_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
        now = fbus::Clock::now();
        if (ready > 0 && (p.revents & POLLIN)) {
            receive(now);
        } else if (ready > 0 && (p.revents & (POLLHUP | POLLERR))) {
            // Nobody holds the other end: wait for the next computer.
            line_closed();
            // The sleep keeps the loop from spinning on a hang-up that poll reports again on every
            // pass.
            std::this_thread::sleep_for(IDLE_TICK);
        }
        reader_.expire(fbus::Clock::now());
        flush_notes();
        for (auto& frame : reader_.take_frames()) handle(frame, now);
        // The clock is read afresh each time because write_paced sleeps while it sends.
        while (!pending_.empty() && pending_.front().due <= fbus::Clock::now()) {
            auto bytes = std::move(pending_.front().bytes);
            pending_.pop_front();
            send_frame(std::move(bytes));
        }
    }
}

void PhoneLine::receive(fbus::Clock::time_point now)
{
    std::uint8_t buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
        // Marks a session as begun, so that line_closed resets and logs only once per computer.
        computer_present_ = true;
        reader_.feed(std::span(buffer, static_cast<std::size_t>(n)), now);
    } else if (n < 0 && errno == EIO) {
        line_closed();
    }
}

void PhoneLine::line_closed()
{
    if (!computer_present_) return;
    computer_present_ = false;
    reader_.reset();
    assembler_.reset();
    // Replies meant for the computer that left are dropped so the next one gets no stale frames;
    // sequence_ carries on.
    pending_.clear();
    log_("the computer closed the line");
}

void PhoneLine::handle(const fbus::Frame& frame, fbus::Clock::time_point now)
{
    if (frame.type == fbus::ACK_TYPE || silent()) return;
    // The acknowledgement goes out before the message is complete and without the reply delay, so
    // each frame of a message split over several is acknowledged.
    send_frame(fbus::encode_ack(frame));
    fbus::MessageAssembler::Message message;
    std::string note;
    const bool complete = assembler_.add(frame, message, note);
    if (!note.empty()) log_(note);
    if (!complete) return;
    const Answer answer = phone_.answer(message.type, message.payload);
    if (!answer.note.empty()) log_(answer.note);
    // Every frame of every reply shares one due time, so they leave back to back in queue order.
    const auto due = now + std::chrono::milliseconds(options_.delay_ms);
    for (const auto& reply : answer.replies)
        for (auto& bytes : fbus::encode_message(reply.type, reply.payload, sequence_))
            pending_.push_back({due, std::move(bytes)});
}

void PhoneLine::send_frame(fbus::Bytes frame)
{
    if (silent()) return;
    ++frames_sent_;
    // With corrupt_every 3, frames 3, 6, 9 and so on get their last byte inverted;
    // acknowledgements are counted too.
    if (options_.corrupt_every && frames_sent_ % options_.corrupt_every == 0) frame.back() ^= 0xff;
    write_paced(frame);
    // The frame that reaches drop_after is still written; with drop_after 5, five frames go out
    // and then nothing.
    if (options_.drop_after && frames_sent_ >= *options_.drop_after) {
        cable_pulled_ = true;
        pending_.clear();
        log_("cable pulled after " + std::to_string(frames_sent_) + " frames");
    }
}

void PhoneLine::write_paced(const fbus::Bytes& bytes)
{
    // Ten bits to the byte on the cable: start, eight data, stop.
    const std::size_t chunk = options_.baud ? 8 : bytes.size();
    const auto deadline = fbus::Clock::now() + WRITE_PATIENCE;
    // Each chunk's time is counted from the first byte on, so that a sleep that ends late
    // is made up for by the next rather than adding up over a long reply.
    auto sent_until = fbus::Clock::now();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t n = std::min(chunk, bytes.size() - done);
        const ssize_t written = ::write(master_, bytes.data() + done, n);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            if (options_.baud) {
                // Ten bits per byte, hence 10'000'000'000 ns. At 9600 baud an 8-byte chunk adds
                // 80,000,000,000 / 9600 = 8,333,333 ns, about 8.3 ms.
                sent_until += std::chrono::nanoseconds(static_cast<std::int64_t>(written) * 10'000'000'000 / options_.baud);
                std::this_thread::sleep_until(sent_until);
            }
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        // The master is non-blocking, so a full buffer gives EAGAIN. It waits up to 10 ms for room
        // and retries until one second after this write began.
        if (written < 0 && errno == EAGAIN && fbus::Clock::now() < deadline) {
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 10);
            continue;
        }
        // Also reached on a zero-byte write or any other error, and the rest of the frame is
        // abandoned.
        log_("a reply was lost: the computer does not read");
        return;
    }
}

void PhoneLine::flush_notes()
{
    for (const auto& note : reader_.take_notes()) log_(note);
}

}  // namespace virtual_phone
