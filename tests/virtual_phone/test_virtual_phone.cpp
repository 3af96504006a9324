// The virtual phone driven end to end through libgammu, as the editor drives a phone.
#include "gammu_client.h"
#include "phone/link/phone_announcements.h"
#include "phone_process.h"
#include "virtual_phone/codes.h"
#include "virtual_phone/phone_state.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>

namespace {

using Clock = std::chrono::steady_clock;

PhoneLogoData stripes(const std::string& network_code)
{
    PhoneLogoData logo{network_code, std::string(72 * 14, '0')};
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 72; ++x)
            if ((x + y) / 3 % 2 == 0) logo.bits[static_cast<std::size_t>(y * 72 + x)] = '1';
    return logo;
}

std::filesystem::path announcements(const PhoneProcess& phone) { return phone.runtime() / "mosaicon" / "phones"; }

TEST(VirtualPhone, AnswersEveryPhoneCommandThroughLibgammu)
{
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
    EXPECT_EQ(logo.bits, virtual_phone::first_logo("230 02").bits);

    const auto written = stripes("262 01");
    ASSERT_EQ(client.write_logo(written), ERR_NONE);
    ASSERT_EQ(client.read_logo(logo), ERR_NONE);
    EXPECT_EQ(logo.bits, written.bits);
    EXPECT_EQ(read_text(phone.state() / "logo.txt"), "262 01\n" + logo::text_picture(written.bits));

    int report = -1;
    ASSERT_EQ(client.send_logo("+420123456789", stripes("230 03"), report), ERR_NONE);
    EXPECT_EQ(report, 0);
    const auto outbox = read_text(phone.state() / "outbox.txt");
    EXPECT_NE(outbox.find("\nnumber: +420123456789\nnetwork: 230 03\nlogo:\n" +
                          logo::text_picture(stripes("230 03").bits) + "\n"),
              std::string::npos)
        << outbox;
    EXPECT_EQ(outbox.rfind("time: ", 0), 0u) << outbox;
}

TEST(VirtualPhone, RefusesAnSmsToWhatIsNoNumberAsANetworkDoes)
{
    PhoneProcess phone(fresh_folder("numbers"));
    GammuClient client(phone.device());
    ASSERT_EQ(client.connect(), ERR_NONE) << phone.log();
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
    for (auto at = outbox.find("number: "); at != std::string::npos; at = outbox.find("number: ", at + 1)) ++entries;
    EXPECT_EQ(entries, 3u) << outbox;
    EXPECT_NE(phone.log().find("SMS to abc refused by the network: no such number"), std::string::npos) << phone.log();
}

TEST(VirtualPhone, AnnouncesItselfUntilItIsStopped)
{
    for (int signal : {SIGINT, SIGTERM}) {
        const auto root = fresh_folder("announce");
        const auto link = root / "phone-link";
        PhoneProcess phone(root, {"--link", link.string()});
        const auto listed = phone_announcements::list(announcements(phone));
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].device, phone.device());
        EXPECT_EQ(listed[0].pid, phone.pid());
        EXPECT_EQ(std::filesystem::read_symlink(link), phone.device());

        EXPECT_EQ(phone.stop(signal), 0) << signal;
        EXPECT_TRUE(phone_announcements::list(announcements(phone)).empty()) << signal;
        EXPECT_TRUE(std::filesystem::is_empty(announcements(phone))) << signal;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link))) << signal;
    }
}

TEST(VirtualPhone, ListingSkipsPhonesThatAreGone)
{
    const auto folder = fresh_folder("stale") / "phones";
    std::filesystem::create_directories(folder);
    {
        phone_announcements::Announcement mine("/dev/null", folder);
        // A phone that was killed left its file behind; its process is gone.
        std::ofstream(folder / "999999999") << "/dev/null\n";
        std::ofstream(folder / "notes.txt") << "/dev/null\n";
        const auto listed = phone_announcements::list(folder);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].pid, ::getpid());
        EXPECT_EQ(listed[0].device, "/dev/null");
    }
    EXPECT_TRUE(phone_announcements::list(folder).empty());
}

// Each fault on request, each on its own phone; they run side by side because
// libgammu spends seconds connecting and waiting.
struct FaultCase {
    const char* name;
    std::vector<std::string> options;
    std::function<void(PhoneProcess&)> check;
};

TEST(VirtualPhone, FaultsOnRequest)
{
    const std::vector<FaultCase> cases = {
        {"no answer", {"--no-answer"}, [](PhoneProcess& phone) {
             GammuClient client(phone.device(), 1);
             EXPECT_EQ(client.connect(), ERR_TIMEOUT);
         }},
        {"SMS refused", {"--sms-fail"}, [](PhoneProcess& phone) {
             GammuClient client(phone.device());
             ASSERT_EQ(client.connect(), ERR_NONE) << phone.log();
             int report = -1;
             ASSERT_EQ(client.send_logo("+420123456789", stripes("230 02"), report), ERR_NONE);
             EXPECT_GT(report, 0);
             EXPECT_FALSE(std::filesystem::exists(phone.state() / "outbox.txt"));
         }},
        {"delay", {"--delay", "700"}, [](PhoneProcess& phone) {
             GammuClient client(phone.device());
             ASSERT_EQ(client.connect(), ERR_NONE) << phone.log();
             const auto start = Clock::now();
             std::string network;
             ASSERT_EQ(client.network_code(network), ERR_NONE);
             EXPECT_EQ(network, "230 02");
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
        runs.push_back(std::async(std::launch::async, [&c] {
            PhoneProcess phone(fresh_folder(std::string("fault-") + c.options[0].substr(2)), c.options);
            SCOPED_TRACE(c.name);
            c.check(phone);
        }));
    }
    for (auto& r : runs) r.get();
}

}  // namespace
