// The phone's wire: malformed frames on a raw line, each followed by a good request
// that must still be answered, and the encodings the phone decodes.
#include "phone_process.h"
#include "virtual_phone/codes.h"
#include "virtual_phone/fbus.h"
#include "virtual_phone/options.h"
#include "virtual_phone/phone_state.h"
#include "virtual_phone/sms.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace {

using fbus::Bytes;
using namespace std::chrono_literals;

// The computer's end of the line, without libgammu.
class RawLine {
public:
    // The device is opened as soon as the object is made, and one line serves all of a test's
    // requests.
    explicit RawLine(const std::string& device) : device_(device) { open(); }
    ~RawLine() { ::close(fd_); }

    void open()
    {
        // ASSERT_GE can only return from a void function, which is why open() returns nothing.
        fd_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd_, 0);
        // Raw mode makes the terminal layer pass every byte unchanged, instead of treating some as
        // line editing or signals.
        termios raw{};
        ::tcgetattr(fd_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(fd_, TCSANOW, &raw);
    }
    void reopen()
    {
        ::close(fd_);
        // The line stays closed for 300 ms before it opens again, like a computer that went away
        // and came back.
        std::this_thread::sleep_for(300ms);
        open();
    }
    void write(const Bytes& bytes) { ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    // The frames that come within `wait` (sooner once one of type `until` came).
    std::vector<fbus::Frame> read(std::chrono::milliseconds wait, int until = -1)
    {
        std::vector<fbus::Frame> frames;
        const auto deadline = fbus::Clock::now() + wait;
        while (fbus::Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            // 20 ms polls keep the deadline and the `until` check close.
            if (::poll(&p, 1, 20) > 0) {
                std::uint8_t buffer[512];
                const ssize_t n = ::read(fd_, buffer, sizeof buffer);
                // reader_ lives as long as the object, so a frame split across reads, or across
                // calls to read(), is still put together.
                if (n > 0) reader_.feed(std::span(buffer, static_cast<std::size_t>(n)), fbus::Clock::now());
            }
            for (auto& f : reader_.take_frames()) frames.push_back(std::move(f));
            // The default of -1 is no frame type, so without `until` the whole wait runs.
            if (std::any_of(frames.begin(), frames.end(), [&](const fbus::Frame& f) { return f.type == until; })) break;
        }
        return frames;
    }

    // Sends a request and gathers the reply of type `reply_type`; empty when none came.
    Bytes ask(std::uint8_t type, const Bytes& payload, std::uint8_t reply_type)
    {
        // A sequence counter of its own, starting at 0, separate from the global one that
        // request() uses.
        unsigned seq = 0;
        for (const auto& frame : fbus::encode_message(type, payload, seq, fbus::PHONE, fbus::COMPUTER)) write(frame);
        fbus::MessageAssembler assembler;
        fbus::MessageAssembler::Message message;
        std::string note;
        // Up to four reads of 500 ms, each ending early on a frame of reply_type. Acks and other
        // types are skipped, and the assembler returns true once the last frame of the message is
        // in.
        for (int tries = 0; tries < 4; ++tries)
            for (const auto& frame : read(500ms, reply_type))
                if (frame.type == reply_type && assembler.add(frame, message, note)) return message.payload;
        return {};
    }

private:
    std::string device_;
    int fd_ = -1;
    fbus::FrameReader reader_{fbus::COMPUTER, fbus::PHONE};
};

// Shared by every request() call; encode_message advances it.
unsigned sequence = 0;

Bytes request(std::uint8_t type, const Bytes& payload)
{
    // Only the first frame is kept; the payloads used here fit in one.
    return fbus::encode_message(type, payload, sequence, fbus::PHONE, fbus::COMPUTER)[0];
}

// Sent with type 0xd1; the phone answers it with an ack and a 0xd2 reply.
const Bytes MODEL_REQUEST_PAYLOAD = {0x00, 0x01, 0x00, 0x03, 0x00};

Bytes model_request() { return request(0xd1, MODEL_REQUEST_PAYLOAD); }

// A copy of `bytes` with one byte replaced; at() throws if `at` is past the end.
Bytes with(Bytes bytes, std::size_t at, std::uint8_t value)
{
    bytes.at(at) = value;
    return bytes;
}

// Counts newlines, that is, complete log lines.
std::size_t lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

bool answered_with(const std::vector<fbus::Frame>& frames, std::uint8_t type)
{
    return std::any_of(frames.begin(), frames.end(), [&](const fbus::Frame& f) { return f.type == type; });
}

TEST(VirtualPhoneWire, RecoversFromMalformedFramesAndAnswersTheNextGoodOne)
{
    const Bytes good = model_request();
    Bytes sms_past_its_end = {0x00, 0x01, 0x00, 0x01, 0x02, 0x00};
    // Six header bytes, then 40 bytes of SMS body, zero except where set below.
    sms_past_its_end.resize(6 + 40, 0x00);
    sms_past_its_end[6 + 12] = 0x01;                                   // a submit message
    sms_past_its_end[6 + 16] = 140;                                    // user data length
    sms_past_its_end[6 + 17] = 0x03, sms_past_its_end[6 + 18] = 0x81;  // number "123"
    sms_past_its_end[6 + 19] = 0x21, sms_past_its_end[6 + 20] = 0xf3;

    // Each case goes on the line raw, followed by a good model request. The 65535 frame is written
    // by hand; the others come from `good` or from the encoders.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"garbage", {0x00, 0xff, 0x1e, 0x1e, 0x42, 0x1e, 0x00, 0x0c, 0x13}},
        {"half a frame", Bytes(good.begin(), good.begin() + 7)},
        {"length field too short", with(good, 5, static_cast<std::uint8_t>(good[5] - 2))},
        {"length field too long", with(good, 5, static_cast<std::uint8_t>(good[5] + 10))},
        {"length field of 65535", {0x1e, 0x00, 0x0c, 0xd1, 0xff, 0xff, 0x00, 0x01, 0x00, 0x03}},
        {"wrong addresses", with(good, 1, 0x0c)},
        {"bad checksum", with(good, good.size() - 1, static_cast<std::uint8_t>(good.back() ^ 0x01))},
        {"frame continuing no message", fbus::encode_frame(0xd1, Bytes{0x00, 0x01, 0x00, 0x03, 0x00, 0x01, 0x01},
                                                           fbus::PHONE, fbus::COMPUTER)},
        {"unknown message type", request(0x99, {0x00, 0x01, 0x00, 0x01})},
        {"message shorter than a header", request(0xd1, {})},
        {"SMS running past its frame", request(0x02, sms_past_its_end)},
    };

    PhoneProcess phone(fresh_folder("malformed"));
    RawLine line(phone.device());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is counted before each case, so the lines that case adds can be checked.
        const auto logged = lines(phone.log());
        line.write(c.bytes);
        line.write(good);
        // Reads for up to 2 s, stopping once the 0xd2 model reply is seen.
        const auto frames = line.read(2s, 0xd2);
        EXPECT_TRUE(answered_with(frames, 0xd2));
        EXPECT_TRUE(answered_with(frames, fbus::ACK_TYPE));
        // The bad input and the good request together add exactly one log line.
        EXPECT_EQ(lines(phone.log()), logged + 1) << phone.log();
    }

    // The computer goes away in the middle of a frame and comes back.
    const auto logged = lines(phone.log());
    // The first five bytes of the request, cut off by the reopen.
    line.write(Bytes(good.begin(), good.begin() + 5));
    line.reopen();
    line.write(good);
    EXPECT_TRUE(answered_with(line.read(2s, 0xd2), 0xd2));
    EXPECT_EQ(lines(phone.log()), logged + 1) << phone.log();
}

TEST(VirtualPhoneWire, CorruptsEveryNthFrameAndFallsSilentWhenTheCableIsPulled)
{
    // Every third frame the phone sends is spoilt, and it falls silent after seven.
    PhoneProcess phone(fresh_folder("corrupt"), {"--corrupt-every", "3", "--drop-after", "7"});
    RawLine line(phone.device());
    std::vector<std::uint8_t> types;  // of the good frames; the reader drops bad ones
    for (int i = 0; i < 5; ++i) {
        line.write(model_request());
        for (const auto& frame : line.read(200ms)) types.push_back(frame.type);
    }
    // Numbering the phone's frames: request 1 gets ack 1 and reply 2, and request 2 gets ack 3
    // (spoilt) and reply 4. Request 3 gets ack 5 and reply 6 (spoilt), request 4 gets ack 7, and
    // request 5 gets nothing. That leaves 7f d2 d2 7f 7f.
    for (const auto& frame : line.read(500ms)) types.push_back(frame.type);
    // An ack and a reply to each request: the third and sixth frames are spoilt, and
    // after the seventh nothing comes.
    EXPECT_EQ(types, (std::vector<std::uint8_t>{0x7f, 0xd2, 0xd2, 0x7f, 0x7f})) << phone.log();
    EXPECT_NE(phone.log().find("cable pulled after 7 frames"), std::string::npos) << phone.log();
}

TEST(VirtualPhoneWire, KeepsItsStateAcrossRuns)
{
    using namespace virtual_phone;
    const auto root = fresh_folder("state");
    // Every fifth of the logo::PIXELS bits is set.
    std::string bits(logo::PIXELS, '0');
    for (std::size_t i = 0; i < bits.size(); i += 5) bits[i] = '1';
    {
        PhoneProcess phone(root, {"--network", "262 07"});
        RawLine line(phone.device());
        // A store-logo request. 0x62 0xf2 0x10 is network code 262 01, in the nibble order that
        // gives 230 02 as 0x32 0xf0 0x20; the size 72 x 14 and the packed bits follow.
        Bytes store = {0x00, 0x01, 0x00, 0x30, 0x01, 0x62, 0xf2, 0x10, 0x00, 0x82, 0x00, 72, 14, 0x01};
        const auto bitmap = encode_bitmap(bits);
        store.insert(store.end(), bitmap.begin(), bitmap.end());
        // 01 08 00 31 is the phone's answer to the store.
        EXPECT_EQ(line.ask(0x05, store, 0x05), (Bytes{0x01, 0x08, 0x00, 0x31}));
    }
    // The logo keeps its own 262 01, while the phone's network is 262 07.
    EXPECT_EQ(read_text(root / "state" / "logo.txt"), "262 01\n" + logo::text_picture(bits));

    // A second phone on the same root without --network; its network and logo come from state/.
    PhoneProcess phone(root);
    RawLine line(phone.device());
    const auto network = line.ask(0x0a, {0x00, 0x01, 0x00, 0x70}, 0x0a);
    ASSERT_GE(network.size(), 17u);
    // Bytes 14 to 16 of the reply hold the network code, so 262 07 survived the restart.
    EXPECT_EQ(decode_network_code(std::span(network).subspan(14, 3)), "262 07");
    const auto logo = line.ask(0x05, {0x00, 0x01, 0x00, 0x33, 0x01}, 0x05);
    // 14 header bytes, then the packed logo.
    ASSERT_EQ(logo.size(), 14 + BITMAP_BYTES);
    // The logo's code sits at bytes 5 to 7, as in the store request.
    EXPECT_EQ(decode_network_code(std::span(logo).subspan(5, 3)), "262 01");
    EXPECT_EQ(decode_bitmap(std::span(logo).subspan(14)), bits);
}

TEST(VirtualPhoneWire, CallerGroupsAndTheStartupLogoFromTheStateFolder)
{
    using namespace virtual_phone;
    const auto root = fresh_folder("kinds-state");
    std::filesystem::create_directories(root / "state");
    // A group named by hand, and a startup file that is no 84 x 48 picture.
    logo::Bitmap logo;
    // A default logo::Bitmap with the single pixel (5, 0) set.
    logo.set_pixel(5, 0);
    std::ofstream(root / "state" / "caller4.txt") << "name: Kin\nringtone: 2\nlogo: hidden\n" << logo::text_picture(logo);
    // Three pixels in one row, so the phone logs why and rewrites the file with
    // first_startup_logo().
    std::ofstream(root / "state" / "startup.txt") << "#.#\n";
    PhoneProcess phone(root, {"--model", "8210"});
    RawLine line(phone.device());
    EXPECT_NE(phone.log().find("startup.txt holds no 84 x 48 startup logo"), std::string::npos) << phone.log();
    EXPECT_EQ(read_text(root / "state" / "startup.txt"), logo::text_picture(first_startup_logo()));

    // Location, name, ringtone, shown, size, bitmap header, logo.
    Bytes expected = {0x01, 0x08, 0x00, 0x11, 0x03, 0x03, 'K', 'i', 'n', 0x02, 0x00, 0x00, 0x82, 0x00, 72, 14, 0x01};
    const auto rows = pack_rows(logo);
    expected.insert(expected.end(), rows.begin(), rows.end());
    // Location 0x03 reads caller4.txt, so wire locations count from 0 and file names from 1.
    // hidden gives the 0x00 shown byte. The size 0x00 0x82 = 130 covers the four bitmap header
    // bytes and the 126 logo bytes.
    EXPECT_EQ(line.ask(0x03, {0x00, 0x01, 0x00, 0x10, 0x03}, 0x03), expected);
    // No sixth group to read or write; a caller logo of another size is refused.
    EXPECT_EQ(line.ask(0x03, {0x00, 0x01, 0x00, 0x10, 0x05}, 0x03), (Bytes{0x01, 0x08, 0x00, 0x12}));
    // Location 0x05 would be a sixth group and reads back 01 08 00 12. The store below fills 126
    // bytes, 1008 bits / 8 for a 72 x 14 logo, and is refused with 01 08 00 15.
    Bytes store = {0x00, 0x01, 0x00, 0x13, 0x05, 0x00, 0x10, 0x01, 0x00, 0x82, 0x00, 72, 14, 0x01};
    store.resize(store.size() + 126, 0xff);
    EXPECT_EQ(line.ask(0x03, store, 0x03), (Bytes{0x01, 0x08, 0x00, 0x15}));
    // Location 0, the first group, with height 13: now only the size is wrong, and it is refused
    // the same way.
    store[4] = 0x00;
    store[12] = 13;
    EXPECT_EQ(line.ask(0x03, store, 0x03), (Bytes{0x01, 0x08, 0x00, 0x15}));
    // caller1.txt still holds the first group's defaults.
    EXPECT_EQ(read_text(root / "state" / "caller1.txt"), "name: \nringtone: 16\nlogo: shown\n" + logo::text_picture(first_caller_group(1).logo));

    // A startup logo of another size is not stored, and gets no answer.
    Bytes startup = {0x00, 0x01, 0x00, 0x18, 0x01, 0x01, 65, 96};
    // The log calls this logo 96 x 65, not the 84 x 48 a startup logo must be.
    startup.resize(startup.size() + column_bytes(96, 65), 0xff);
    // No reply comes, so ask gives up empty after its four 500 ms reads.
    EXPECT_TRUE(line.ask(0x05, startup, 0x05).empty());
    EXPECT_NE(phone.log().find("a startup logo of 96 x 65 pixels, not 84 x 48"), std::string::npos) << phone.log();
    // startup.txt still holds the logo written at start.
    EXPECT_EQ(read_text(root / "state" / "startup.txt"), logo::text_picture(first_startup_logo()));
}

TEST(VirtualPhoneWire, LongMessagesTravelInSeveralFrames)
{
    unsigned seq = 5;
    // 250 bytes need three frames.
    Bytes payload(250);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i);
    const auto frames = fbus::encode_message(0x05, payload, seq, fbus::PHONE, fbus::COMPUTER);
    ASSERT_EQ(frames.size(), 3u);
    // Starting from 5, encoding the three frames leaves the counter at 0, so it wraps.
    EXPECT_EQ(seq, 0u);

    fbus::FrameReader reader;
    fbus::MessageAssembler assembler;
    Bytes wire;
    for (const auto& f : frames) wire.insert(wire.end(), f.begin(), f.end());
    // Byte by byte, as a slow line delivers them.
    for (auto b : wire) reader.feed(std::span(&b, 1), fbus::Clock::now());
    // Fed one byte at a time, the reader must carry partial frames between calls.
    const auto received = reader.take_frames();
    ASSERT_EQ(received.size(), 3u);
    // The first frame ends with 0x45: the starting sequence 5 with bit 0x40 set.
    EXPECT_EQ(received[0].data.back(), 0x45);
    fbus::MessageAssembler::Message message;
    std::string note;
    // add returns true only when the last frame completes the message.
    EXPECT_FALSE(assembler.add(received[0], message, note));
    EXPECT_FALSE(assembler.add(received[1], message, note));
    ASSERT_TRUE(assembler.add(received[2], message, note));
    EXPECT_EQ(message.type, 0x05);
    EXPECT_EQ(message.payload, payload);
    // No notes means the reader found nothing to complain about.
    EXPECT_TRUE(reader.take_notes().empty());
}

TEST(VirtualPhoneWire, NumbersAndNetworkCodes)
{
    using namespace virtual_phone;
    for (const char* number : {"+420123456789", "0601234567", "123", "+1"}) {
        for (bool semi_octets : {true, false}) {
            // Each number must come back unchanged from encoding and decoding, with and without
            // semi-octets.
            EXPECT_EQ(decode_number(encode_number(number, semi_octets), semi_octets), number) << number;
        }
    }
    // An alphanumeric recipient, as libgammu packs a number holding blanks: 2 septets, 14 bits.
    EXPECT_EQ(decode_number(Bytes{0x04, 0xd0, 0x20, 0x10}, true), "  ");
    // The leading length claims more than the two bytes that follow, so decoding fails instead of
    // reading past the end.
    EXPECT_EQ(decode_number(Bytes{0x30, 0x91, 0x00}, true), std::nullopt);  // runs past its bytes

    // Digits go in swapped nibble pairs, with f as filler: 2 3 gives 0x32, 0 f gives 0xf0, 0 2
    // gives 0x20.
    EXPECT_EQ(encode_network_code("230 02"), (Bytes{0x32, 0xf0, 0x20}));
    EXPECT_EQ(decode_network_code(Bytes{0x32, 0xf0, 0x20}), "230 02");
    // 0xa is no digit, so the result is empty.
    EXPECT_EQ(decode_network_code(Bytes{0x3a, 0xf0, 0x20}), "");
    // A code must be three digits, a blank and two digits.
    for (const char* bad : {"23002", "230 2", "230 002", "23a 02", ""}) EXPECT_FALSE(logo::is_network_code(bad)) << bad;
}

TEST(VirtualPhoneWire, CommandLine)
{
    using virtual_phone::parse_options;
    // Every option that takes a value, and both switches, in one call.
    const auto o = parse_options({"--state", "/tmp/p", "--network", "262 01", "--delay", "250", "--corrupt-every", "3",
                                  "--drop-after", "0", "--baud", "115200", "--no-answer", "--sms-fail", "--link", "/tmp/l"});
    EXPECT_EQ(o.state, "/tmp/p");
    EXPECT_EQ(o.network, "262 01");
    EXPECT_EQ(o.delay_ms, 250u);
    EXPECT_EQ(o.corrupt_every, 3u);
    EXPECT_EQ(o.drop_after, 0u);
    EXPECT_EQ(o.baud, 115200u);
    EXPECT_TRUE(o.no_answer && o.sms_fail);
    EXPECT_EQ(o.link, "/tmp/l");

    // A missing value, a negative count, a unit suffix, a zero interval, an unsupported baud rate,
    // a code without its blank, a count that overflows and an unknown option must each throw
    // invalid_argument.
    const std::vector<std::vector<std::string>> bad = {
        {"--delay"}, {"--delay", "-1"}, {"--delay", "1s"}, {"--corrupt-every", "0"}, {"--baud", "12"},
        {"--network", "23002"}, {"--drop-after", "99999999999999999999"}, {"--colour"},
    };
    for (const auto& args : bad) EXPECT_THROW(parse_options(args), std::invalid_argument) << args[0];

    // The help text must name every option, --model and --help included.
    for (const char* option : {"--state", "--network", "--link", "--no-answer", "--sms-fail", "--delay",
                               "--corrupt-every", "--drop-after", "--baud", "--model", "--help"})
        EXPECT_NE(std::string(virtual_phone::HELP_TEXT).find(option), std::string::npos) << option;
}

}  // namespace
