#include "virtual_phone/options.h"

#include "virtual_phone/codes.h"
#include "virtual_phone/phone.h"

#include <charconv>
#include <stdexcept>

namespace virtual_phone {

const char* const HELP_TEXT =
    "Usage: mosaicon-phone [OPTION]...\n"
    "Plays a Nokia 3310 or 8210 on a pseudo-terminal, speaking FBUS version 2 as libgammu\n"
    "expects.\n"
    "Prints the device to use (/dev/pts/N) on its first line, then logs to standard error.\n"
    "\n"
    "  --state DIR          keep the phone's state in DIR: network.txt, logo.txt (the\n"
    "                       operator logo), startup.txt, caller1.txt ... caller5.txt (the\n"
    "                       caller groups) and outbox.txt, where every SMS sent is\n"
    "                       written out decoded\n"
    "                       (default: $XDG_DATA_HOME/mosaicon/phone,\n"
    "                       else ~/.local/share/mosaicon/phone)\n"
    "  --model MODEL        3310 (the default) or 8210; libgammu reads and writes caller\n"
    "                       groups only on an 8210\n"
    "  --network CODE       the network the phone is logged into, e.g. \"230 02\"\n"
    "                       (default: the one kept in DIR, at first \"230 02\")\n"
    "  --link PATH          also make a symbolic link to the device at PATH\n"
    "  --no-answer          never reply: a phone that is switched off\n"
    "  --sms-fail           the network refuses every SMS\n"
    "  --delay MS           send every reply MS milliseconds late\n"
    "  --corrupt-every N    give every Nth frame the phone sends a bad checksum\n"
    "  --drop-after N       fall silent after sending N frames: the cable is pulled\n"
    "  --baud RATE          send bytes no faster than a cable at RATE bit/s, e.g. 115200\n"
    "                       (default: as fast as the pseudo-terminal takes them)\n"
    "  --help               show this text\n"
    "  --version            show the version\n"
    "\n"
    "While it runs, the phone is announced in $XDG_RUNTIME_DIR/mosaicon/phones\n"
    "(else /tmp/mosaicon-UID/phones), where the editor's port dialog finds it.\n"
    "Ctrl+C or SIGTERM ends it and removes the announcement and the link.\n";

namespace {

unsigned long number(const std::string& option, const std::string& text, unsigned long max)
{
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > max)
        throw std::invalid_argument(option + " needs a number up to " + std::to_string(max) + ", not \"" + text + "\"");
    return value;
}

}  // namespace

Options parse_options(const std::vector<std::string>& args)
{
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version" || a == "-v") {
            o.version = true;
        } else if (a == "--state") {
            o.state = value();
        } else if (a == "--model") {
            o.model = value();
            if (!find_model(o.model)) throw std::invalid_argument("--model needs 3310 or 8210, not \"" + o.model + "\"");
        } else if (a == "--network") {
            o.network = value();
            if (!logo::is_network_code(*o.network))
                throw std::invalid_argument("--network needs a code like \"230 02\", not \"" + *o.network + "\"");
        } else if (a == "--link") {
            o.link = value();
        } else if (a == "--no-answer") {
            o.no_answer = true;
        } else if (a == "--sms-fail") {
            o.sms_fail = true;
        } else if (a == "--delay") {
            o.delay_ms = static_cast<unsigned>(number(a, value(), 600000));
        } else if (a == "--corrupt-every") {
            o.corrupt_every = static_cast<unsigned>(number(a, value(), 1000000));
            if (o.corrupt_every == 0) throw std::invalid_argument("--corrupt-every needs a number from 1");
        } else if (a == "--drop-after") {
            o.drop_after = number(a, value(), 1000000000);
        } else if (a == "--baud") {
            o.baud = static_cast<unsigned>(number(a, value(), 4000000));
            if (o.baud < 300) throw std::invalid_argument("--baud needs a rate from 300");
        } else {
            throw std::invalid_argument("unknown option \"" + a + "\" (see --help)");
        }
    }
    return o;
}

}  // namespace virtual_phone
