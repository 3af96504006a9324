// The phone's end of the cable: a pseudo-terminal whose other end the computer opens,
// the framing, the faults asked for on the command line, and the phone behind them.
#pragma once

#include "virtual_phone/fbus.h"
#include "virtual_phone/options.h"
#include "virtual_phone/phone.h"

#include <csignal>
#include <deque>
#include <functional>
#include <string>

namespace virtual_phone {

class PhoneLine {
public:
    using Log = std::function<void(const std::string&)>;

    // Opens the pseudo-terminal; throws std::runtime_error when it cannot.
    PhoneLine(Phone& phone, const Options& options, Log log);
    ~PhoneLine();
    PhoneLine(const PhoneLine&) = delete;
    PhoneLine& operator=(const PhoneLine&) = delete;

    const std::string& device() const { return device_; }

    // Answers the computer until `stop` becomes non-zero.
    void run(const volatile std::sig_atomic_t& stop);

private:
    struct Pending {
        fbus::Clock::time_point due;
        fbus::Bytes bytes;
    };

    void receive(fbus::Clock::time_point now);
    void line_closed();
    void handle(const fbus::Frame& frame, fbus::Clock::time_point now);
    void send_frame(fbus::Bytes frame);
    void write_paced(const fbus::Bytes& bytes);
    bool silent() const;
    void flush_notes();

    Phone& phone_;
    const Options& options_;
    Log log_;
    int master_ = -1;
    std::string device_;
    bool computer_present_ = false;
    fbus::FrameReader reader_;
    fbus::MessageAssembler assembler_;
    unsigned sequence_ = 0;
    unsigned long frames_sent_ = 0;
    bool cable_pulled_ = false;
    std::deque<Pending> pending_;
};

}  // namespace virtual_phone
