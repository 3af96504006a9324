// The virtual phone driven end to end through libgammu, as the editor drives a phone.
#include "gammu_client.h"
#include "phone/link/phone_announcements.h"
#include "phone_process.h"
#include "virtual_phone/codes.h"
#include "virtual_phone/phone_state.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>

namespace {

using Clock = std::chrono::steady_clock;

// Diagonal stripes three pixels wide over the 72 x 14 logo, stored row by row in the '0'/'1'
// string. A pixel is set where (x + y) / 3 is even: in row 0, x = 0..2 are set and 3..5 clear; in
// row 1, x = 0..1 are set and 2..4 clear.
PhoneLogoData stripes(const std::string& network_code)
{
    PhoneLogoData logo{network_code, std::string(72 * 14, '0')};
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 72; ++x)
            if ((x + y) / 3 % 2 == 0) logo.bits[static_cast<std::size_t>(y * 72 + x)] = '1';
    return logo;
}

// A picture with a pattern that shows a transposed or shifted read.
logo::Bitmap pattern(int width, int height)
{
    // The left column and the bottom row are set, plus each point where 3x + y is a multiple of 7,
    // such as (2, 1) and (1, 4).
    logo::Bitmap picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x == 0 || y == height - 1 || (x * 3 + y) % 7 == 0) picture.set_pixel(x, y);
    return picture;
}

// Gives a zero-initialised GSM_Bitmap of the picture's size for the given type and location. Text,
// ringtone and the other fields stay zero unless the caller fills them, as the caller-group test
// does.
GSM_Bitmap bitmap_of(GSM_Bitmap_Types type, int location, const logo::Bitmap& picture)
{
    GSM_Bitmap bitmap{};
    bitmap.Type = type;
    bitmap.Location = static_cast<unsigned char>(location);
    bitmap.BitmapWidth = static_cast<size_t>(picture.width());
    bitmap.BitmapHeight = static_cast<size_t>(picture.height());
    GSM_ClearBitmap(&bitmap);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y)) GSM_SetPointBitmap(&bitmap, x, y);
    return bitmap;
}

// The inverse of bitmap_of: the picture takes its size from the GSM_Bitmap, and each point set
// there is set in the picture.
logo::Bitmap picture_of(GSM_Bitmap& bitmap)
{
    logo::Bitmap picture(static_cast<int>(bitmap.BitmapWidth), static_cast<int>(bitmap.BitmapHeight));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (GSM_IsPointBitmap(&bitmap, x, y)) picture.set_pixel(x, y);
    return picture;
}

// A one-bit BMP file of the picture, as the gammu tool reads it: rows bottom up, each
// padded to four bytes, colour 0 white.
void write_bmp(const std::filesystem::path& path, const logo::Bitmap& picture)
{
    // Each row takes whole 32-bit words: 84 pixels round up to 96 bits, that is 12 bytes, and 72
    // pixels also give 12 bytes.
    const std::size_t stride = (static_cast<std::size_t>(picture.width()) + 31) / 32 * 4;
    // 62 bytes come before the pixels: 14 of file header, 40 of info header and two 4-byte palette
    // entries. An 84 x 48 picture makes 62 + 12 * 48 = 638 bytes.
    const std::size_t size = 62 + stride * static_cast<std::size_t>(picture.height());
    std::string bytes(size, '\0');
    // Writes `value` little-endian in `count` bytes starting at offset `at`.
    const auto put = [&](std::size_t at, std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    };
    bytes[0] = 'B', bytes[1] = 'M';
    put(2, static_cast<std::uint32_t>(size), 4);
    // The header fields are: pixel data at 62, a 40-byte info header, the width, and a positive
    // height, so rows are stored bottom up. Then come one plane, one bit per pixel and, at offset
    // 46, two palette colours used. Every other field stays zero.
    put(10, 62, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(picture.width()), 4);
    put(22, static_cast<std::uint32_t>(picture.height()), 4);
    put(26, 1, 2);
    put(28, 1, 2);
    put(46, 2, 4);
    // Entry 1 at offset 58 is never written, so its zero bytes give the second colour.
    put(54, 0xffffff, 4);  // colour 0 white, colour 1 black
    // Picture row y lands in stored row height - 1 - y. Pixel x sits in byte x / 8 under mask 0x80
    // >> x % 8, so x = 9 goes to byte 1 with mask 0x40.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y))
                bytes[62 + stride * static_cast<std::size_t>(picture.height() - 1 - y) + static_cast<std::size_t>(x / 8)] |=
                    static_cast<char>(0x80 >> (x % 8));
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the gammu tool with its configuration in `root`; what it printed, and its exit status.
std::pair<std::string, int> run_gammu(const std::filesystem::path& root, const std::string& arguments)
{
    // The configuration path is single-quoted for the shell, but `arguments` go in as they are, so
    // callers quote their own file paths. 2>&1 puts the tool's errors into the returned text.
    const std::string command = "gammu -c '" + (root / "gammurc").string() + "' " + arguments + " 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
    const int status = ::pclose(out);
    // -1 when the tool was ended by a signal rather than exiting.
    return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The picture the gammu tool prints: rows of '#' and ' '.
std::string printed(const logo::Bitmap& picture)
{
    // Set pixels are '#' in both forms. Only the '.' of clear pixels becomes a blank, so the
    // result can be searched for in the tool's output.
    std::string text = logo::text_picture(picture);
    std::replace(text.begin(), text.end(), '.', ' ');
    return text;
}

// The phone got runtime() as its XDG_RUNTIME_DIR, so its announcement files land in
// runtime/mosaicon/phones.
std::filesystem::path announcements(const PhoneProcess& phone) { return phone.runtime() / "mosaicon" / "phones"; }

TEST(VirtualPhone, AnswersEveryPhoneCommandThroughLibgammu)
{
    // A phone started without options; the model, product type and network checked below are its
    // defaults.
    PhoneProcess phone(fresh_folder("commands"));
    GammuClient client(phone.device());
    ASSERT_EQ(client.connect(), ERR_NONE) << phone.log();
    EXPECT_EQ(client.model(), "3310");
    EXPECT_EQ(client.product_type(), "NHM-5");

    std::string network;
    ASSERT_EQ(client.network_code(network), ERR_NONE);
    EXPECT_EQ(network, "230 02");

    // A new phone starts with a logo of its own.
    PhoneLogoData logo;
    ASSERT_EQ(client.read_logo(logo), ERR_NONE);
    // Only the bits are compared, because the logo comes back from libgammu with an empty network
    // code.
    EXPECT_EQ(logo.bits, virtual_phone::first_logo("230 02").bits);

    const auto written = stripes("262 01");
    ASSERT_EQ(client.write_logo(written), ERR_NONE);
    ASSERT_EQ(client.read_logo(logo), ERR_NONE);
    EXPECT_EQ(logo.bits, written.bits);
    // The state file holds the logo's own network code, 262 01, on a line before the picture, not
    // the phone's 230 02.
    EXPECT_EQ(read_text(phone.state() / "logo.txt"), "262 01\n" + logo::text_picture(written.bits));

    int report = -1;
    // A third code, 230 03, shows that the sent record keeps the code given with the SMS.
    ASSERT_EQ(client.send_logo("+420123456789", stripes("230 03"), report), ERR_NONE);
    EXPECT_EQ(report, 0);
    const auto outbox = read_text(phone.state() / "outbox.txt");
    EXPECT_NE(outbox.find("\nnumber: +420123456789\nnetwork: 230 03\nlogo:\n" +
                          logo::text_picture(stripes("230 03").bits) + "\n"),
              std::string::npos)
        << outbox;
    // rfind from position 0 only checks whether the outbox starts with "time: "; a result of 0
    // means it does.
    EXPECT_EQ(outbox.rfind("time: ", 0), 0u) << outbox;
}

TEST(VirtualPhone, KeepsItsStartupLogoAndCallerGroupsAsLibgammuReadsAndWritesThem)
{
    // The driver asks a 3310 for no caller groups, and has it choose its startup logo
    // (a profile feature) before storing one; an 8210 is asked for both as they come.
    for (const char* model : {"3310", "8210"}) {
        SCOPED_TRACE(model);
        // Each model gets its own folder, kinds-3310 or kinds-8210, so state from one run cannot
        // reach the other.
        PhoneProcess phone(fresh_folder(std::string("kinds-") + model), {"--model", model});
        GammuClient client(phone.device());
        ASSERT_EQ(client.connect(), ERR_NONE) << phone.log();
        EXPECT_EQ(client.model(), model);

        GSM_Bitmap startup{};
        startup.Type = GSM_StartupLogo;
        // Location stays 0 from the zero-initialised struct; a fresh phone holds
        // first_startup_logo().
        ASSERT_EQ(client.read_bitmap(startup), ERR_NONE) << phone.log();
        EXPECT_EQ(picture_of(startup), virtual_phone::first_startup_logo());
        const logo::Bitmap drawn = pattern(84, 48);
        // Stored at location 1 with the 84 x 48 size the phone accepts.
        startup = bitmap_of(GSM_StartupLogo, 1, drawn);
        ASSERT_EQ(client.write_bitmap(startup), ERR_NONE) << phone.log();
        EXPECT_EQ(read_text(phone.state() / "startup.txt"), logo::text_picture(drawn));
        // Cleared before the reread, so a read that filled in nothing could not pass on the
        // written pixels.
        startup = GSM_Bitmap{};
        startup.Type = GSM_StartupLogo;
        ASSERT_EQ(client.read_bitmap(startup), ERR_NONE);
        EXPECT_EQ(picture_of(startup), drawn);

        GSM_Bitmap caller{};
        caller.Type = GSM_CallerGroupLogo;
        caller.Location = 2;
        if (std::string(model) == "3310") {
            // For the 3310 the caller-group read ends in ERR_NOTSUPPORTED, and continue skips the
            // rest of that model's checks.
            EXPECT_EQ(client.read_bitmap(caller), ERR_NOTSUPPORTED);
            continue;
        }
        ASSERT_EQ(client.read_bitmap(caller), ERR_NONE) << phone.log();
        EXPECT_EQ(picture_of(caller), virtual_phone::first_caller_group(2).logo);
        const logo::Bitmap group_logo = pattern(72, 14);
        caller = bitmap_of(GSM_CallerGroupLogo, 2, group_logo);
        // Four characters of "Band" go into Text in libgammu's unicode form. The name, ringtone 3
        // and the shown switch all appear in caller2.txt.
        EncodeUnicode(caller.Text, "Band", 4);
        caller.RingtoneID = 3;
        caller.BitmapEnabled = TRUE;
        ASSERT_EQ(client.write_bitmap(caller), ERR_NONE) << phone.log();
        EXPECT_EQ(read_text(phone.state() / "caller2.txt"),
                  "name: Band\nringtone: 3\nlogo: shown\n" + logo::text_picture(group_logo));
        // libgammu 1.42 forgets the name, ringtone and switch it has just read from a
        // DCT3 phone: only the picture comes back.
        caller = GSM_Bitmap{};
        caller.Type = GSM_CallerGroupLogo;
        caller.Location = 2;
        ASSERT_EQ(client.read_bitmap(caller), ERR_NONE);
        EXPECT_EQ(picture_of(caller), group_logo);
        // The other groups are as they were.
        EXPECT_EQ(read_text(phone.state() / "caller3.txt"), "name: \nringtone: 16\nlogo: shown\n" +
                                                            logo::text_picture(virtual_phone::first_caller_group(3).logo));
        caller.Location = 6;
        // Reusing the reread struct with Location 6 gets ERR_INVALIDLOCATION, since the phone
        // keeps no group there.
        EXPECT_EQ(client.read_bitmap(caller), ERR_INVALIDLOCATION);
    }
}

TEST(VirtualPhone, WritesCallerLogosAndPictureMessagesIntoItsOutbox)
{
    PhoneProcess phone(fresh_folder("smart-messages"));
    GammuClient client(phone.device());
    ASSERT_EQ(client.connect(), ERR_NONE) << phone.log();
    // 72 x 14 is the caller-logo size; the 72 x 28 picture goes into the picture-message records
    // checked below.
    const auto caller = pattern(72, 14);
    const auto picture = pattern(72, 28);
    int report = -1;
    ASSERT_EQ(client.send_bitmap("+420111222333", SMS_NokiaCallerLogo, bitmap_of(GSM_CallerGroupLogo, 0, caller), report),
              ERR_NONE);
    EXPECT_EQ(report, 0);
    // A picture message takes three SMS; its text goes as Latin-1 or, beyond that, as UCS-2.
    for (const auto& [text, unicode] : {std::pair{"See you at 8!", false}, std::pair{"Čau, Zoë", true}}) {
        auto bitmap = bitmap_of(GSM_PictureImage, 0, picture);
        // DecodeUTF8 stores the UTF-8 text in the bitmap's Text field, in libgammu's unicode form.
        DecodeUTF8(bitmap.Text, text, std::strlen(text));
        // Reset for each message, so a report left from the previous send cannot pass.
        report = -1;
        ASSERT_EQ(client.send_bitmap("+420444555666", SMS_NokiaPictureImageLong, bitmap, report, unicode), ERR_NONE);
        EXPECT_EQ(report, 0) << text;
    }
    const auto outbox = read_text(phone.state() / "outbox.txt");
    const auto record = [&](const std::string& body) { return outbox.find(body) != std::string::npos; };
    EXPECT_TRUE(record("\nkind: caller\nnumber: +420111222333\nlogo:\n" + logo::text_picture(caller) + "\n")) << outbox;
    EXPECT_TRUE(record("\nkind: picture\nnumber: +420444555666\ntext: See you at 8!\npicture:\n" +
                       logo::text_picture(picture) + "\n"))
        << outbox;
    // The unicode record is matched from its text line only, so the number and kind lines before
    // it are not checked.
    EXPECT_TRUE(record("\ntext: Čau, Zoë\npicture:\n" + logo::text_picture(picture) + "\n")) << outbox;
    // This log line shows the picture message arrived in three SMS.
    EXPECT_NE(phone.log().find("part 2 of 3"), std::string::npos) << phone.log();
}

TEST(VirtualPhone, TheGammuToolReadsAndWritesEveryKind)
{
    // std::system runs the version query through the shell; a nonzero status skips the test.
    if (std::system("gammu --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "the gammu tool is not installed";
    const auto root = fresh_folder("gammu-tool");
    // An 8210, because the tool's caller-group commands below need a model that answers them; the
    // 3310 here refuses caller groups.
    PhoneProcess phone(root, {"--model", "8210"});
    // The tool's configuration names the phone's device, the fbus connection and no locking.
    std::ofstream(root / "gammurc") << "[gammu]\ndevice = " << phone.device() << "\nconnection = fbus\nuse_locking = no\n";
    const auto startup = pattern(84, 48), caller = pattern(72, 14), picture = pattern(72, 28);
    write_bmp(root / "startup.bmp", startup);
    write_bmp(root / "caller.bmp", caller);
    write_bmp(root / "picture.bmp", picture);
    // A nonzero exit fails the test but the run goes on. The message shows the arguments, the
    // tool's output and the phone's log.
    const auto run = [&](const std::string& arguments) {
        auto [text, status] = run_gammu(root, arguments);
        EXPECT_EQ(status, 0) << arguments << "\n" << text << phone.log();
        return text;
    };

    run("setbitmap STARTUP '" + (root / "startup.bmp").string() + "'");
    EXPECT_EQ(read_text(phone.state() / "startup.txt"), logo::text_picture(startup));
    // getbitmap prints the picture among other lines, so its rows are looked for anywhere in the
    // output.
    EXPECT_NE(run("getbitmap STARTUP").find(printed(startup)), std::string::npos);

    run("setbitmap CALLER 2 '" + (root / "caller.bmp").string() + "'");
    const auto group = read_text(phone.state() / "caller2.txt");
    // Only the end of caller2.txt is checked; the name, ringtone and switch lines the tool leaves
    // there are not.
    EXPECT_TRUE(group.ends_with("\n" + logo::text_picture(caller))) << group;
    EXPECT_NE(run("getbitmap CALLER 2").find(printed(caller)), std::string::npos);

    // -text gives the message text, recorded as "text: Hello".
    run("sendsms PICTURE +420777000111 '" + (root / "picture.bmp").string() + "' -text 'Hello'");
    run("sendsms CALLER +420777000222 '" + (root / "caller.bmp").string() + "'");
    const auto outbox = read_text(phone.state() / "outbox.txt");
    EXPECT_NE(outbox.find("kind: picture\nnumber: +420777000111\ntext: Hello\npicture:\n" + logo::text_picture(picture)),
              std::string::npos)
        << outbox;
    EXPECT_NE(outbox.find("kind: caller\nnumber: +420777000222\nlogo:\n" + logo::text_picture(caller)), std::string::npos)
        << outbox;
}

TEST(VirtualPhone, RefusesAnSmsToWhatIsNoNumberAsANetworkDoes)
{
    PhoneProcess phone(fresh_folder("numbers"));
    GammuClient client(phone.device());
    ASSERT_EQ(client.connect(), ERR_NONE) << phone.log();
    // Refused: letters, blanks, the service code *100#, a lone + and 21 digits after +. Accepted:
    // anything from a single digit up to 20 digits. send_logo returns ERR_NONE either way; only
    // the report status, 0 or above 0, tells them apart.
    const struct {
        const char* number;
        bool sent;
    } cases[] = {
        {"abc", false},        {"+420 777 123", false}, {"12a4", false},
        {"*100#", false},      {"+", false},            {"+123456789012345678901", false},
        {"1", true},           {"+420777123456", true}, {"12345678901234567890", true},
    };
    for (const auto& c : cases) {
        int report = -1;
        ASSERT_EQ(client.send_logo(c.number, stripes("230 02"), report), ERR_NONE) << c.number;
        if (c.sent)
            EXPECT_EQ(report, 0) << c.number;
        else
            EXPECT_GT(report, 0) << c.number;
    }
    const auto outbox = read_text(phone.state() / "outbox.txt");
    std::size_t entries = 0;
    // Counts occurrences of "number: ", each search starting one past the last hit. Only the three
    // accepted numbers may have outbox records.
    for (auto at = outbox.find("number: "); at != std::string::npos; at = outbox.find("number: ", at + 1)) ++entries;
    EXPECT_EQ(entries, 3u) << outbox;
    EXPECT_NE(phone.log().find("SMS to abc refused by the network: no such number"), std::string::npos) << phone.log();
}

TEST(VirtualPhone, AnnouncesItselfUntilItIsStopped)
{
    // Both signals must end the phone with exit status 0 and leave no announcement or link behind.
    for (int signal : {SIGINT, SIGTERM}) {
        const auto root = fresh_folder("announce");
        // --link asks the phone for a symlink at this path pointing to its device.
        const auto link = root / "phone-link";
        PhoneProcess phone(root, {"--link", link.string()});
        // While the phone runs, exactly one announcement lists its device and pid.
        const auto listed = phone_announcements::list(announcements(phone));
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].device, phone.device());
        EXPECT_EQ(listed[0].pid, phone.pid());
        EXPECT_EQ(std::filesystem::read_symlink(link), phone.device());

        EXPECT_EQ(phone.stop(signal), 0) << signal;
        EXPECT_TRUE(phone_announcements::list(announcements(phone)).empty()) << signal;
        // The phones folder itself stays, but empty.
        EXPECT_TRUE(std::filesystem::is_empty(announcements(phone))) << signal;
        // symlink_status does not follow the link, so a link left pointing at the vanished device
        // would still count as existing.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link))) << signal;
    }
}

TEST(VirtualPhone, ListingSkipsPhonesThatAreGone)
{
    // No phone process runs here; the folder is filled by hand.
    const auto folder = fresh_folder("stale") / "phones";
    std::filesystem::create_directories(folder);
    {
        // An announcement for this test's own process, which stays alive for the whole block.
        phone_announcements::Announcement mine("/dev/null", folder);
        // A phone that was killed left its file behind; its process is gone.
        std::ofstream(folder / "999999999") << "/dev/null\n";
        // A file name that is no pid, which the listing passes over as well.
        std::ofstream(folder / "notes.txt") << "/dev/null\n";
        const auto listed = phone_announcements::list(folder);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].pid, ::getpid());
        EXPECT_EQ(listed[0].device, "/dev/null");
    }
    // Leaving the block destroys the Announcement, and the listing is then empty.
    EXPECT_TRUE(phone_announcements::list(folder).empty());
}

// Each fault on request, each on its own phone; they run side by side because
// libgammu spends seconds connecting and waiting.
struct FaultCase {
    const char* name;
    // options[0], without its leading "--", names the case's folder, so each case needs a first
    // option unlike the others'.
    std::vector<std::string> options;
    std::function<void(PhoneProcess&)> check;
};

TEST(VirtualPhone, FaultsOnRequest)
{
    const std::vector<FaultCase> cases = {
        {"no answer", {"--no-answer"}, [](PhoneProcess& phone) {
             // A reply_num of 1 keeps libgammu from repeating the unanswered request, so the
             // timeout comes sooner.
             GammuClient client(phone.device(), 1);
             EXPECT_EQ(client.connect(), ERR_TIMEOUT);
         }},
        {"SMS refused", {"--sms-fail"}, [](PhoneProcess& phone) {
             GammuClient client(phone.device());
             ASSERT_EQ(client.connect(), ERR_NONE) << phone.log();
             int report = -1;
             ASSERT_EQ(client.send_logo("+420123456789", stripes("230 02"), report), ERR_NONE);
             EXPECT_GT(report, 0);
             // A refused SMS leaves no outbox file at all.
             EXPECT_FALSE(std::filesystem::exists(phone.state() / "outbox.txt"));
         }},
        {"delay", {"--delay", "700"}, [](PhoneProcess& phone) {
             GammuClient client(phone.device());
             ASSERT_EQ(client.connect(), ERR_NONE) << phone.log();
             const auto start = Clock::now();
             std::string network;
             ASSERT_EQ(client.network_code(network), ERR_NONE);
             EXPECT_EQ(network, "230 02");
             // The answer takes at least the 700 ms delay given to the phone.
             EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(700));
         }},
        {"corrupt frames", {"--corrupt-every", "3"}, [](PhoneProcess& phone) {
             // The library drops each bad frame and asks again.
             GammuClient client(phone.device());
             ASSERT_EQ(client.connect(), ERR_NONE) << phone.log();
             std::string network;
             EXPECT_EQ(client.network_code(network), ERR_NONE);
             EXPECT_EQ(network, "230 02");
         }},
        {"cable pulled", {"--drop-after", "4"}, [](PhoneProcess& phone) {
             // --drop-after 4 lets the connection's frames through; the network query then meets a
             // silent line and times out.
             GammuClient client(phone.device(), 1);
             ASSERT_EQ(client.connect(), ERR_NONE) << phone.log();
             std::string network;
             EXPECT_EQ(client.network_code(network), ERR_TIMEOUT);
         }},
        {"cable speed", {"--baud", "9600"}, [](PhoneProcess& phone) {
             GammuClient client(phone.device());
             ASSERT_EQ(client.connect(), ERR_NONE) << phone.log();
             const auto start = Clock::now();
             PhoneLogoData logo;
             ASSERT_EQ(client.read_logo(logo), ERR_NONE);
             // Two frames, 150 bytes, ten bits each.
             EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
         }},
    };
    std::vector<std::future<void>> runs;
    for (const auto& c : cases) {
        // Each case runs on its own thread. Capturing c by reference works because cases outlives
        // every future, and all of them are joined below.
        runs.push_back(std::async(std::launch::async, [&c] {
            // Folder names come from the first option: fault-no-answer, fault-sms-fail,
            // fault-delay and so on.
            PhoneProcess phone(fresh_folder(std::string("fault-") + c.options[0].substr(2)), c.options);
            // SCOPED_TRACE holds per thread, so it is set inside the worker, where the check runs.
            SCOPED_TRACE(c.name);
            c.check(phone);
        }));
    }
    // get waits for each run and rethrows here any exception it ended with, such as a phone that
    // would not start.
    for (auto& r : runs) r.get();
}

}  // namespace
