// FBUS version 2 framing as a DCT3 phone speaks it on its cable: frames with sync byte,
// addresses, type, length, a trailer of frames-to-go and sequence number, and the two
// XOR checksums; acknowledgements; messages split over several frames.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fbus {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

inline constexpr std::uint8_t FRAME_ID = 0x1e;
inline constexpr std::uint8_t PHONE = 0x00;
inline constexpr std::uint8_t COMPUTER = 0x0c;
inline constexpr std::uint8_t ACK_TYPE = 0x7f;
// Payload bytes per frame; longer messages are split, as the computer's side does.
inline constexpr std::size_t MAX_PART = 120;
// A length field beyond this cannot come from a real driver: resynchronise at once
// instead of waiting for up to 64 KiB that will never come.
inline constexpr std::size_t MAX_FRAME_DATA = 256;
// A frame left unfinished this long is a half frame.
inline constexpr auto HALF_FRAME_TIMEOUT = std::chrono::milliseconds(200);

struct Frame {
    std::uint8_t type = 0;
    Bytes data;  // ends with frames-to-go and sequence number, except in an ack
};

// A whole frame on the wire, from `source` to `destination`.
Bytes encode_frame(std::uint8_t type, std::span<const std::uint8_t> data,
                   std::uint8_t destination = COMPUTER, std::uint8_t source = PHONE);

// The frames of one message, each with its trailer. `sequence` counts 0..7 across
// messages; the first frame of a message carries it with 0x40 added.
std::vector<Bytes> encode_message(std::uint8_t type, std::span<const std::uint8_t> payload,
                                  unsigned& sequence, std::uint8_t destination = COMPUTER,
                                  std::uint8_t source = PHONE);

// The acknowledgement of a received frame.
Bytes encode_ack(const Frame& frame, std::uint8_t destination = COMPUTER,
                 std::uint8_t source = PHONE);

// Cuts a byte stream into checked frames addressed from `source` to `destination`.
// Whatever does not fit is dropped, and each stretch of dropped bytes is reported
// once, in one line, when the next good frame arrives or the stream goes quiet.
class FrameReader {
public:
    explicit FrameReader(std::uint8_t destination = PHONE, std::uint8_t source = COMPUTER);

    void feed(std::span<const std::uint8_t> bytes, Clock::time_point now);
    // Gives up a half frame that has waited too long.
    void expire(Clock::time_point now);
    // Forgets everything: the line was closed.
    void reset();

    std::vector<Frame> take_frames();
    std::vector<std::string> take_notes();

private:
    void scan();
    void drop(std::size_t count, const std::string& reason);
    void report_dropped();

    std::uint8_t destination_;
    std::uint8_t source_;
    Bytes buffer_;
    Clock::time_point last_byte_{};
    std::vector<Frame> frames_;
    std::vector<std::string> notes_;
    std::size_t dropped_ = 0;
    std::string drop_reason_;
};

// Joins frames into messages. A frame that does not continue the message being
// received ends it with a note; the caller acknowledges frames itself.
class MessageAssembler {
public:
    struct Message {
        std::uint8_t type = 0;
        Bytes payload;
    };

    // A finished message, if this frame completed one.
    bool add(const Frame& frame, Message& out, std::string& note);
    void reset() { pending_ = false; }

private:
    bool pending_ = false;
    std::uint8_t type_ = 0;
    unsigned frames_to_go_ = 0;
    Bytes payload_;
};

}  // namespace fbus
