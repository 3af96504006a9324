#include "virtual_phone/fbus.h"

#include <algorithm>
#include <utility>

namespace fbus {

namespace {

// The driver wakes the line with runs of 0x55 and one 0xc1: not noise worth a report.
bool is_wake_up(std::uint8_t b) { return b == 0x55 || b == 0xc1; }

std::size_t frame_size(std::size_t data_length)
{
    return 6 + data_length + data_length % 2 + 2;
}

// The two XOR checksums of a frame's bytes before them: of the even and of the odd places.
std::pair<std::uint8_t, std::uint8_t> checksums(std::span<const std::uint8_t> bytes)
{
    std::uint8_t even = 0, odd = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) (i % 2 ? odd : even) ^= bytes[i];
    return {even, odd};
}

}  // namespace

Bytes encode_frame(std::uint8_t type, std::span<const std::uint8_t> data,
                   std::uint8_t destination, std::uint8_t source)
{
    // The header goes in front of the data: GCC 12 at -O3 warns falsely of bounds when
    // the data goes after a header the vector was made with.
    Bytes out(data.begin(), data.end());
    const std::uint8_t header[] = {FRAME_ID, destination, source, type, static_cast<std::uint8_t>(data.size() / 256),
                                   static_cast<std::uint8_t>(data.size() % 256)};
    out.insert(out.begin(), std::begin(header), std::end(header));
    if (data.size() % 2) out.push_back(0x00);
    const auto [even, odd] = checksums(out);
    out.push_back(even);
    out.push_back(odd);
    return out;
}

std::vector<Bytes> encode_message(std::uint8_t type, std::span<const std::uint8_t> payload,
                                  unsigned& sequence, std::uint8_t destination,
                                  std::uint8_t source)
{
    const std::size_t parts = std::max<std::size_t>(1, (payload.size() + MAX_PART - 1) / MAX_PART);
    std::vector<Bytes> frames;
    for (std::size_t i = 0; i < parts; ++i) {
        const auto part = payload.subspan(i * MAX_PART,
                                          std::min(MAX_PART, payload.size() - i * MAX_PART));
        Bytes data(part.begin(), part.end());
        data.push_back(static_cast<std::uint8_t>(parts - i));
        data.push_back(static_cast<std::uint8_t>(sequence + (i == 0 ? 0x40 : 0)));
        sequence = (sequence + 1) & 0x07;
        frames.push_back(encode_frame(type, data, destination, source));
    }
    return frames;
}

Bytes encode_ack(const Frame& frame, std::uint8_t destination, std::uint8_t source)
{
    const std::uint8_t seq = frame.data.empty() ? 0 : frame.data.back();
    const std::uint8_t data[] = {frame.type, static_cast<std::uint8_t>(seq & 0x0f)};
    return encode_frame(ACK_TYPE, data, destination, source);
}

FrameReader::FrameReader(std::uint8_t destination, std::uint8_t source)
    : destination_(destination), source_(source)
{
}

void FrameReader::feed(std::span<const std::uint8_t> bytes, Clock::time_point now)
{
    if (bytes.empty()) return;
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    last_byte_ = now;
    scan();
}

void FrameReader::expire(Clock::time_point now)
{
    if (now - last_byte_ < HALF_FRAME_TIMEOUT) return;
    // Nothing more is coming for what is left, but a good frame may hide behind it.
    while (!buffer_.empty()) {
        drop(1, "an unfinished frame");
        scan();
    }
    report_dropped();
}

void FrameReader::reset()
{
    buffer_.clear();
    dropped_ = 0;
    drop_reason_.clear();
}

std::vector<Frame> FrameReader::take_frames() { return std::exchange(frames_, {}); }

std::vector<std::string> FrameReader::take_notes() { return std::exchange(notes_, {}); }

void FrameReader::drop(std::size_t count, const std::string& reason)
{
    count = std::min(count, buffer_.size());
    if (count == 0) return;
    if (dropped_ == 0) drop_reason_ = reason;
    dropped_ += count;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count));
}

void FrameReader::report_dropped()
{
    if (dropped_ == 0) return;
    notes_.push_back("dropped " + std::to_string(dropped_) + " byte" + (dropped_ == 1 ? "" : "s") +
                     " (" + drop_reason_ + ") and resynchronised");
    dropped_ = 0;
    drop_reason_.clear();
}

void FrameReader::scan()
{
    for (;;) {
        // Up to the next frame start.
        std::size_t skip = 0;
        while (skip < buffer_.size() && buffer_[skip] != FRAME_ID) ++skip;
        if (skip > 0) {
            const bool wake_up = dropped_ == 0 &&
                std::all_of(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(skip),
                            is_wake_up);
            if (wake_up)
                buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(skip));
            else
                drop(skip, "bytes outside any frame");
        }
        if (buffer_.size() < 6) return;

        if (buffer_[1] != destination_ || buffer_[2] != source_) {
            drop(1, "a frame with wrong addresses");
            continue;
        }
        const std::size_t length = buffer_[4] * 256u + buffer_[5];
        if (length < 2 || length > MAX_FRAME_DATA) {
            drop(1, "a frame claiming " + std::to_string(length) + " bytes");
            continue;
        }
        const std::size_t size = frame_size(length);
        if (buffer_.size() < size) return;

        const auto [even, odd] = checksums(std::span(buffer_).first(size - 2));
        if (even != buffer_[size - 2] || odd != buffer_[size - 1]) {
            drop(1, "a frame with a bad checksum");
            continue;
        }
        Frame frame;
        frame.type = buffer_[3];
        frame.data.assign(buffer_.begin() + 6, buffer_.begin() + 6 + static_cast<std::ptrdiff_t>(length));
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(size));
        report_dropped();
        frames_.push_back(std::move(frame));
    }
}

bool MessageAssembler::add(const Frame& frame, Message& out, std::string& note)
{
    note.clear();
    if (frame.type == ACK_TYPE || frame.data.size() < 2) return false;
    const unsigned frames_to_go = frame.data[frame.data.size() - 2];
    const bool first = frame.data.back() & 0x40;
    if (first) {
        if (pending_) note = "an unfinished message was replaced by a new one";
        pending_ = true;
        type_ = frame.type;
        frames_to_go_ = frames_to_go;
        payload_.clear();
    } else if (!pending_ || frame.type != type_ || frames_to_go != frames_to_go_) {
        note = "a frame that continues no message was dropped";
        pending_ = false;
        return false;
    }
    payload_.insert(payload_.end(), frame.data.begin(), frame.data.end() - 2);
    if (frames_to_go_ > 0) --frames_to_go_;
    if (frames_to_go_ > 0) return false;
    pending_ = false;
    out.type = type_;
    out.payload = std::move(payload_);
    payload_.clear();
    return true;
}

}  // namespace fbus
