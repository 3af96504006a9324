// The gallery: its escaping and templates alone, then its pages, pictures,
// files and uploads through real HTTP against a server in this process.
#include "support.h"

#include "files/logo_bytes.h"
#include "gallery/gallery.h"
#include "gallery/html.h"
#include "routes.h"
#include "storage.h"

#include <png.h>

#include <map>
#include <regex>

using namespace support;
namespace gallery = server::gallery;

namespace {

// Row 0 of the seeded data uses these three texts, so every page that shows that row has to escape
// them.
const std::string SCRIPT_NAME = "<script>alert(1)</script>";
const std::string ODD_KEYWORDS = "say \"cheese\" & 'smile' café Ñandú";
const std::string ODD_UPLOADER = "Zoë & <b>Bob</b>";

// The three contexts differ: text escapes only <, > and &; attributes also escape both kinds of
// quote; URLs percent-encode everything except letters, digits and -._~, with UTF-8 sent byte by
// byte, so é becomes %C3%A9.
TEST(GalleryEscaping, EachContextHasItsOwnRule)
{
    struct Case {
        std::string in, text, attr, url;
    };
    const Case cases[] = {
        {"plain", "plain", "plain", "plain"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;", "&lt;script&gt;alert(1)&lt;/script&gt;",
         "%3Cscript%3Ealert%281%29%3C%2Fscript%3E"},
        {"a & b", "a &amp; b", "a &amp; b", "a%20%26%20b"},
        {"\"q\" 'r'", "\"q\" 'r'", "&quot;q&quot; &#39;r&#39;", "%22q%22%20%27r%27"},
        {"café", "café", "café", "caf%C3%A9"},
        {"a+b=c?d#e/f", "a+b=c?d#e/f", "a+b=c?d#e/f", "a%2Bb%3Dc%3Fd%23e%2Ff"},
        {"-._~", "-._~", "-._~", "-._~"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gallery::escape_text(c.in), c.text) << c.in;
        EXPECT_EQ(gallery::escape_attr(c.in), c.attr) << c.in;
        EXPECT_EQ(gallery::escape_url(c.in), c.url) << c.in;
    }
}

TEST(GalleryTemplates, PlacesAreEscapedByKindAndMistakesAreCaught)
{
    // Each place is written {{kind name}}, and the kind picks the escaping: url, attr, text, or
    // html for raw output.
    const gallery::Template t("<a href=\"/logo/{{url n}}\" title=\"{{attr n}}\">{{text n}}</a>{{html raw}}");
    EXPECT_EQ(t.render({{"n", "<\"&>"}, {"raw", "<br>"}}),
              "<a href=\"/logo/%3C%22%26%3E\" title=\"&lt;&quot;&amp;&gt;\">&lt;\"&amp;&gt;</a><br>");
    // Rendering with the value for raw missing throws; a place without a name, the unknown kind
    // "raw" and an unclosed place are each refused when the template is built.
    EXPECT_THROW(t.render({{"n", "x"}}), std::logic_error);
    EXPECT_THROW(gallery::Template("{{text}}"), std::logic_error);
    EXPECT_THROW(gallery::Template("{{raw x}}"), std::logic_error);
    EXPECT_THROW(gallery::Template("{{text x"), std::logic_error);
}

// match returns the captured segment, or an empty string for a pattern without {}; the capture
// must be non-empty and must not contain '/', and any text after {} in the pattern has to follow
// it literally.
TEST(GalleryRoutes, PatternsCaptureOneSegment)
{
    using server::Router;
    EXPECT_EQ(Router::match("/down.php", "/down.php"), "");
    EXPECT_FALSE(Router::match("/down.php", "/down.php/x"));
    EXPECT_EQ(Router::match("/logo/{}.png", "/logo/Angel.png"), "Angel");
    EXPECT_EQ(Router::match("/logo/{}", "/logo/Angel.png"), "Angel.png");
    EXPECT_FALSE(Router::match("/logo/{}.png", "/logo/.png"));
    EXPECT_FALSE(Router::match("/logo/{}", "/logo/a/b"));
    EXPECT_FALSE(Router::match("/logo/{}", "/logo/"));
}

// A picture decoded by libpng, as RGB rows.
struct Decoded {
    // width and height stay 0 when the bytes are not a PNG, and rgb then stays empty.
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // Pixels are row-major at 3 bytes each, so (x, y) starts at byte (y * width + x) * 3; only the
    // red byte decides whether the pixel counts as lit.
    bool lit(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x) * 3] != 0; }
};

Decoded decode_png(const std::string& bytes)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Decoded out;
    // The simplified libpng API reads the header first; on failure the test is marked failed and
    // an empty Decoded is returned.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        ADD_FAILURE() << "not a PNG: " << image.message;
        return out;
    }
    // The format is set after the header is read and before the pixels are read, so every pixel
    // arrives as 3 bytes whatever the file stores; a row stride of 0 lets libpng use the tightest
    // stride.
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) << image.message;
    return out;
}

// Returns an empty string when no reply came, so the header checks fail without dereferencing a
// missing result.
std::string header(const httplib::Result& r, const char* name) { return r ? r->get_header_value(name) : ""; }

// Seeds a database file in a temporary directory, then starts one server on it with seeding turned
// off, so the server's pages hold exactly the 60 rows below.
class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The samples, and a few logos no upload could make, with names that need escaping.
        std::vector<server::LogoRow> rows = server_rows();
        auto storage = server::open_storage(db_);
        storage->seed(rows);
        // Releases the seeding handle before the server opens the same file.
        storage.reset();
        server::ServerSettings settings;
        settings.db_path = db_;
        settings.seed = false;
        // fetch_add returns the value before adding, so the clock gives 1,000,000, then 1,001,000,
        // and so on; each call sees a later time, from whichever server thread makes it.
        settings.clock = [this] { return now_.fetch_add(1000); };
        settings.log = [](std::string_view) {};
        server_ = std::make_unique<RunningServer>(settings);
        client_ = server_->client();
    }

    // Even rows go to category 0 and odd rows to category 1, 30 each; rows whose index is a
    // multiple of 3 say "sunny beach", the other 40 say "rainy day"; counts run 0 to 6 and
    // creation times 1000 to 1059.
    std::vector<server::LogoRow> server_rows()
    {
        std::vector<server::LogoRow> rows;
        for (int i = 0; i < 60; ++i) {
            server::LogoRow row;
            row.category = i % 2;  // Party and Love
            row.uploader = i == 0 ? ODD_UPLOADER : "Anna";
            row.name = i == 0 ? SCRIPT_NAME : "Logo" + std::to_string(i);
            row.keywords = i == 0 ? ODD_KEYWORDS : (i % 3 == 0 ? "sunny beach" : "rainy day");
            row.hex = hex_of(i + 1);
            row.count = i % 7;
            row.created = 1000 + i;
            rows.push_back(row);
        }
        return rows;
    }

    // The server's own origin, for Origin headers that an upload from the site itself would carry.
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(server_->port()); }

    // The logo names of a gallery page, in order, from their pictures' alternative text.
    static std::vector<std::string> shown_names(const std::string& html)
    {
        // Matches each card's link and picture and captures the alt text, which holds the escaped
        // logo name.
        static const std::regex card(R"re(<li class="card"><a href="/logo/[^"]*"><img [^>]* alt="([^"]*)">)re");
        std::vector<std::string> out;
        for (auto it = std::sregex_iterator(html.begin(), html.end(), card); it != std::sregex_iterator(); ++it) {
            std::string name = (*it)[1];
            // &amp; is replaced last, so an escaped "&amp;lt;" turns into "&lt;" and not into "<".
            for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                     {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}})
                for (auto at = name.find(from); at != std::string::npos; at = name.find(from, at + 1))
                    name.replace(at, from.size(), to);
            out.push_back(name);
        }
        return out;
    }

    // Sends a multipart POST to /upload; the Origin header is added only when an origin is given.
    httplib::Result post_form(const httplib::MultipartFormDataItems& items, const std::string& from_origin = "")
    {
        httplib::Headers headers;
        if (!from_origin.empty())
            headers.emplace("Origin", from_origin);
        return client_->Post("/upload", headers, items);
    }

    TempDir dir_;
    // Works only because dir_ is declared above db_ and is therefore built first.
    std::string db_ = (dir_ / "logos.db").string();
    // Atomic because the server's clock is called from its worker threads.
    std::atomic<std::int64_t> now_{1'000'000};
    std::unique_ptr<RunningServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

// Each gallery URL must list the same names, in the same order, as the protocol query it maps to;
// gallery page N starts at od_poz (N - 1) × 25, so page 9 maps to 200, and "+" in q is a space.
TEST_F(GalleryTest, PagesShowWhatTheProtocolAnswersInItsOrder)
{
    struct Case {
        std::string gallery, protocol;
    };
    const Case cases[] = {
        {"/", "/down.php?od_poz=0&cat=Party"},
        {"/?cat=Love", "/down.php?od_poz=0&cat=Love"},
        {"/?cat=Love&page=2", "/down.php?od_poz=25&cat=Love"},
        {"/?q=sunny", "/down.php?od_poz=0&cat=None&str=sunny"},
        {"/?q=BEACH+sun&page=1", "/down.php?od_poz=0&cat=None&str=" + encode("BEACH sun")},
        {"/?q=caf%C3%A9+%C3%B1and%C3%BA", "/down.php?od_poz=0&cat=None&str=" + encode("café ñandú")},
        {"/?q=ra", "/down.php?od_poz=0&cat=None&str=ra"},
        {"/?q=ra&page=2", "/down.php?od_poz=25&cat=None&str=ra"},
        {"/?cat=Nature", "/down.php?od_poz=0&cat=Nature"},
        {"/?cat=Party&page=9", "/down.php?od_poz=200&cat=Party"},
    };
    for (const auto& c : cases) {
        const auto html = get(*client_, c.gallery);
        ASSERT_EQ(html.status, 200) << c.gallery;
        const Page page = parse_reply(get(*client_, c.protocol).body);
        EXPECT_EQ(shown_names(html.body), names(page)) << c.gallery;
        // The "Page N of M" text is checked only when the protocol reports more than one page.
        if (page.page_count > 1) {
            EXPECT_NE(html.body.find("Page " + std::to_string(page.page_no) + " of " + std::to_string(page.page_count)),
                      std::string::npos)
                << c.gallery;
        }
    }
    // Paging links lead on with the same search; the last page has no "next".
    const auto first = get(*client_, "/?q=ra").body;
    EXPECT_NE(first.find(R"(<a href="/?q=ra&amp;page=2" rel="next">)"), std::string::npos) << first;
    const auto last = get(*client_, "/?q=ra&page=2").body;
    EXPECT_EQ(last.find("rel=\"next\""), std::string::npos);
    EXPECT_NE(last.find(R"(<a href="/?q=ra&amp;page=1" rel="prev">)"), std::string::npos);
    // The tab of the category shown is marked for assistive technology.
    EXPECT_NE(get(*client_, "/?cat=Love").body.find(R"(<a href="/?cat=Love" aria-current="page">Love</a>)"),
              std::string::npos);
}

// Each refusal has its status and a fragment of its reason, which must appear in the body.
TEST_F(GalleryTest, RefusalsShowTheirReason)
{
    struct Case {
        std::string target;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {"/?cat=Fun", 404, "there is no such category"},
        {"/?page=0", 400, "page must be a whole number from 1 up"},
        {"/?page=x", 400, "page must be a whole number"},
        {"/?q=a", 400, "the search holds a word shorter than 2 characters"},
        {"/?q=aa+bb+cc+dd+ee+ff+gg+hh+ii", 400, "the search holds more than 8 words"},
        {"/?cat=Love&cat=Party", 400, "cat is given more than once"},
        {"/logo/Nobody", 404, "there is no logo of that name"},
        {"/logo/Nobody.png", 404, "there is no logo of that name"},
        {"/logo/Logo1.png?scale=0", 400, "scale must be a whole number from 1 to 16"},
        {"/logo/Logo1.png?scale=17", 400, "scale must be"},
        {"/logo/Nobody.nol", 404, "there is no logo of that name"},
        {"/static/nothing.css", 404, "no such file"},
        {"/nothing", 404, "no such page"},
    };
    for (const auto& c : cases) {
        const auto r = get(*client_, c.target);
        EXPECT_EQ(r.status, c.status) << c.target;
        EXPECT_NE(r.body.find(c.says), std::string::npos) << c.target << ": " << r.body;
    }
    // A blank search is not refused; the page says that nothing was found.
    EXPECT_NE(get(*client_, "/?q=%20").body.find("No logos found."), std::string::npos);
}

// On every page, once the editor's own script tag is removed, no script tag, bold tag or style
// attribute may remain; only the first copy of the script tag is removed, so a second one would
// still be caught.
TEST_F(GalleryTest, UserTextShowsAsTextEverywhere)
{
    const std::string encoded_name = gallery::escape_url(SCRIPT_NAME);
    const std::vector<std::string> pages = {"/", "/?cat=Party&page=2", "/?q=cheese", "/logo/" + encoded_name,
                                            "/?q=" + encode(ODD_KEYWORDS), "/upload"};
    for (const auto& target : pages) {
        const auto r = get(*client_, target);
        ASSERT_EQ(r.status, 200) << target;
        // Only the page's own script tag may appear, and no user text unescaped.
        std::string body = r.body;
        const std::string own = R"(<script src="/static/editor.js" defer></script>)";
        if (const auto at = body.find(own); at != std::string::npos)
            body.erase(at, own.size());
        EXPECT_EQ(body.find("<script"), std::string::npos) << target;
        EXPECT_EQ(body.find("<b>"), std::string::npos) << target;
        EXPECT_EQ(body.find("style="), std::string::npos) << target;
    }
    // The second Party page is the one expected to show row 0, with each piece escaped for its
    // place: URL in the link, attribute in alt, text in the uploader line.
    const auto front = get(*client_, "/?cat=Party&page=2").body;
    EXPECT_NE(front.find("<a href=\"/logo/" + encoded_name + "\">"), std::string::npos);
    EXPECT_NE(front.find("alt=\"&lt;script&gt;alert(1)&lt;/script&gt;\""), std::string::npos);
    EXPECT_NE(front.find("by Zoë &amp; &lt;b&gt;Bob&lt;/b&gt;"), std::string::npos);
    const auto logo = get(*client_, "/logo/" + encoded_name).body;
    EXPECT_NE(logo.find("<h1>&lt;script&gt;alert(1)&lt;/script&gt;</h1>"), std::string::npos);
    EXPECT_NE(logo.find("say \"cheese\" &amp; 'smile' café Ñandú"), std::string::npos);
    // In this name each of <, >, (, ), and / becomes an underscore in the download file name,
    // giving _script_alert_1___script_.nol.
    EXPECT_NE(logo.find("download=\"_script_alert_1___script_.nol\""), std::string::npos);
    const auto search = get(*client_, "/?q=" + encode(ODD_KEYWORDS)).body;
    // The search field's value is escaped as an attribute, quotes included, while the heading
    // escapes only & and keeps the quotes as they are.
    EXPECT_NE(search.find("value=\"say &quot;cheese&quot; &amp; &#39;smile&#39; café Ñandú\""), std::string::npos);
    EXPECT_NE(search.find("<h1>Logos for “say \"cheese\" &amp; 'smile' café Ñandú”</h1>"), std::string::npos);
    EXPECT_EQ(shown_names(search), std::vector<std::string>{SCRIPT_NAME});
}

// Each reply's Content-Type and Cache-Control are checked; an empty cache value means the header
// is absent.
TEST_F(GalleryTest, RepliesCarryTheirTypeAndBrowserHeaders)
{
    struct Case {
        std::string target, type, cache;
    };
    const Case cases[] = {
        {"/", "text/html; charset=utf-8", "no-cache"},
        {"/logo/Logo1", "text/html; charset=utf-8", "no-cache"},
        {"/upload", "text/html; charset=utf-8", "no-cache"},
        {"/nothing-here/", "text/plain", ""},
        {"/logo/Logo1.png?scale=2", "image/png", "public, max-age=31536000, immutable"},
        {"/logo/Logo1.nol", "image/x-nokia-operator-logo", "no-store"},
        {"/static/gallery.css", "text/css; charset=utf-8", "no-cache"},
        {"/static/editor.js", "text/javascript; charset=utf-8", "no-cache"},
        {"/static/title.png", "image/png", "no-cache"},
        {"/down.php?od_poz=0&cat=Love", "text/plain", ""},
    };
    for (const auto& c : cases) {
        const auto r = client_->Get(c.target);
        ASSERT_TRUE(r) << c.target;
        EXPECT_EQ(header(r, "Content-Type"), c.type) << c.target;
        EXPECT_EQ(header(r, "Cache-Control"), c.cache) << c.target;
        // Text/plain replies, the protocol's and the plain 404, skip the security header checks
        // below.
        if (c.type == "text/plain")
            continue;  // the protocol's replies stay as they were
        EXPECT_EQ(header(r, "Content-Security-Policy"), gallery::CONTENT_SECURITY_POLICY) << c.target;
        EXPECT_EQ(header(r, "X-Content-Type-Options"), "nosniff") << c.target;
        EXPECT_EQ(header(r, "Referrer-Policy"), "same-origin") << c.target;
    }
    // Pictures and static files are validated by their tag, the same for the same bytes.
    for (const std::string target : {"/logo/Logo1.png?scale=2", "/static/gallery.css"}) {
        const auto first = client_->Get(target);
        const std::string tag = header(first, "ETag");
        ASSERT_FALSE(tag.empty()) << target;
        EXPECT_EQ(tag, gallery::entity_tag(first->body));
        const auto again = client_->Get(target, {{"If-None-Match", "\"other\", " + tag}});
        EXPECT_EQ(again->status, 304) << target;
        EXPECT_TRUE(again->body.empty());
        EXPECT_EQ(client_->Get(target, {{"If-None-Match", "\"other\""}})->status, 200);
    }
    // HEAD answers 200 with an empty body.
    const auto head = client_->Head("/logo/Logo1.png?scale=2");
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
}

// Logo5 is row 5, seeded with hex_of(6); at each scale the picture is 72 × 14 times the scale.
TEST_F(GalleryTest, PicturesHoldTheLogoAtEveryScale)
{
    for (const int scale : {1, 3, 4, 16}) {
        const auto r = get(*client_, "/logo/Logo5.png?scale=" + std::to_string(scale));
        ASSERT_EQ(r.status, 200);
        const Decoded png = decode_png(r.body);
        ASSERT_EQ(png.width, 72 * scale);
        ASSERT_EQ(png.height, 14 * scale);
        const logo::Bitmap logo = logo::Bitmap::from_hex(hex_of(6));
        int wrong = 0;
        // Integer division maps each picture pixel back to its logo pixel; at scale 4, x = 7 reads
        // column 1.
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
                wrong += png.lit(x, y) != logo.pixel(x / scale, y / scale);
        EXPECT_EQ(wrong, 0) << "scale " << scale;
        // Lit pixels are amber, the rest black.
        const auto at = [&](int x, int y) { return &png.rgb[static_cast<std::size_t>(y * png.width + x) * 3]; };
        // Only pixel (0, 0) has its colour checked: exactly FF B0 00 when the logo pixel is set,
        // and anything else when it is not.
        EXPECT_EQ(at(0, 0)[0] == 0xFF && at(0, 0)[1] == 0xB0 && at(0, 0)[2] == 0, logo.pixel(0, 0));
    }
    // The whole first page with its pictures stays small.
    const auto page = get(*client_, "/");
    std::size_t total = page.body.size();
    for (const auto& name : shown_names(page.body))
        total += get(*client_, "/logo/" + gallery::escape_url(name) + ".png?scale=4").body.size();
    EXPECT_LT(total, 60u * 1024);
}

TEST_F(GalleryTest, DownloadsAreTheEditorsFilesAndCountAsUses)
{
    // Logo2 is row 2, seeded with hex_of(3).
    const logo::Bitmap logo = logo::Bitmap::from_hex(hex_of(3));
    // Every type the editor writes, in its save dialog's order, with the editor's bytes
    // and the size each type has; the PNG file is not the page's picture.
    struct Case {
        std::string path, file, bytes;
        std::size_t size;
    };
    // A size of 0 skips the size check; the PNG download has its own path, Logo2/file.png, which
    // is separate from the page's picture at Logo2.png.
    const Case cases[] = {
        {"Logo2.nol", "Logo2.nol", files::bytes::nol(logo), 1030},
        {"Logo2.bmp", "Logo2.bmp", files::bytes::bmp(logo), 230},
        {"Logo2.mcn", "Logo2.mcn", files::bytes::mcn(logo), 276},
        {"Logo2.ngg", "Logo2.ngg", files::bytes::ngg(logo), 1024},
        {"Logo2.nlm", "Logo2.nlm", files::bytes::nlm(logo, files::Kind::unknown), 136},
        {"Logo2.otb", "Logo2.otb", files::bytes::otb(logo), 130},
        {"Logo2.wbmp", "Logo2.wbmp", files::bytes::wbmp(logo), 130},
        {"Logo2.xpm", "Logo2.xpm", files::bytes::xpm(logo), 1146},
        {"Logo2/file.png", "Logo2.png", files::bytes::png(logo), 0},
    };
    // Reads the number right after "<dt>Used</dt><dd>", whose 17 characters are skipped before
    // stoi.
    const auto count = [&] {
        const auto page = get(*client_, "/logo/Logo2").body;
        const auto at = page.find("<dt>Used</dt><dd>");
        return std::stoi(page.substr(at + 17));
    };
    const std::string page = get(*client_, "/logo/Logo2").body;
    std::size_t listed = 0;
    const int before = count();
    for (const auto& c : cases) {
        const auto r = client_->Get("/logo/" + c.path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, c.bytes) << c.path;
        if (c.size) {
            EXPECT_EQ(c.bytes.size(), c.size) << c.path;
        }
        EXPECT_EQ(header(r, "Content-Disposition"), "attachment; filename=\"" + c.file + "\"");
        // The logo page offers each, in this order.
        const auto link = page.find("<a href=\"/logo/" + c.path + "\" download=\"" + c.file + "\">");
        EXPECT_NE(link, std::string::npos) << c.path;
        // Each link must come after the previous one on the page, which keeps the listed order.
        EXPECT_GT(link, listed) << c.path;
        listed = link;
    }
    // Reading the BMP download back must give the same bitmap.
    EXPECT_EQ(files::bytes::plain_bmp(cases[1].bytes), logo);
    const Decoded png = decode_png(cases[8].bytes);
    ASSERT_EQ(png.width, 72);
    ASSERT_EQ(png.height, 14);
    int wrong = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 72; ++x)
            wrong += png.lit(x, y) == logo.pixel(x, y);  // black where set
    EXPECT_EQ(wrong, 0);
    // Each of the nine downloads adds one use.
    EXPECT_EQ(count(), before + static_cast<int>(std::size(cases)));
    EXPECT_EQ(client_->Head("/logo/Logo2.nol")->status, 200);
    EXPECT_EQ(count(), before + static_cast<int>(std::size(cases))) << "a HEAD takes nothing";
}

TEST_F(GalleryTest, UploadsFollowTheRulesOfAddPhp)
{
    // A zigzag with one pixel per column, at (x, x % 14).
    logo::Bitmap drawn;
    for (int x = 0; x < 72; ++x)
        drawn.set_pixel(x, x % 14);
    const std::string hex = drawn.hex();
    // A 24-bit BMP, bottom-up, red where the logo is set: red is dark by the editor's rule.
    std::string bmp24(54 + 14 * 216, '\0');
    {
        // Writes v little-endian into n bytes at offset at.
        const auto put = [&](std::size_t at, std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                bmp24[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        bmp24[0] = 'B';
        bmp24[1] = 'M';
        // The header fields are file size, pixel offset 54, info header size 40, width 72, height
        // 14 (positive, so rows run bottom-up), 1 plane and 24 bits per pixel; a row is 72 × 3 =
        // 216 bytes, already a multiple of 4, so it needs no padding.
        put(2, static_cast<std::uint32_t>(bmp24.size()), 4);
        put(10, 54, 4);
        put(14, 40, 4);
        put(18, 72, 4);
        put(22, 14, 4);
        put(26, 1, 2);
        put(28, 24, 2);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 72; ++x) {
                // Logo row y is stored at file row 13 - y; bytes run blue, green, red, so set
                // pixels become pure red and the others white.
                const std::size_t at = 54 + static_cast<std::size_t>(13 - y) * 216 + static_cast<std::size_t>(x) * 3;
                bmp24[at] = drawn.pixel(x, y) ? 0 : '\xFF';
                bmp24[at + 1] = drawn.pixel(x, y) ? 0 : '\xFF';
                bmp24[at + 2] = '\xFF';
            }
    }
    using Items = httplib::MultipartFormDataItems;
    const auto file = [](std::string bytes, std::string name) {
        return httplib::MultipartFormData{"file", std::move(bytes), std::move(name), "application/octet-stream"};
    };
    struct Case {
        std::string what;
        Items items;
        std::string refusal;  // empty: stored
    };
    // The first five cases must be stored; an empty uploader or a missing from or key field is
    // accepted, and file extensions are accepted in either all lower or all upper case, but not
    // mixed.
    const std::vector<Case> cases = {
        {"drawn", {{"cat", "Nature", "", ""}, {"from", "Anna", "", ""}, {"key", "zigzag line", "", ""}, {"pixels", hex, "", ""}}, ""},
        {"NOL", {{"cat", "Love", "", ""}, {"from", "", "", ""}, {"key", "zigzag nol", "", ""}, file(files::bytes::nol(drawn), "z.nol")}, ""},
        {"MCN", {{"cat", "Love", "", ""}, {"key", "zigzag mcn", "", ""}, file(files::bytes::mcn(drawn), "Z.MCN")}, ""},
        {"BMP", {{"cat", "Love", "", ""}, {"key", "zigzag bmp", "", ""}, file(files::bytes::bmp(drawn), "z.bmp")}, ""},
        {"24-bit BMP", {{"cat", "Love", "", ""}, {"key", "zigzag deep", "", ""}, file(bmp24, "deep.bmp")}, ""},
        {"no category", {{"pixels", hex, "", ""}}, "choose one of the categories"},
        {"unknown category", {{"cat", "Fun", "", ""}, {"pixels", hex, "", ""}}, "choose one of the categories"},
        {"nothing drawn", {{"cat", "Love", "", ""}, {"pixels", "", "", ""}}, "draw a logo or choose a logo file"},
        {"short drawing", {{"cat", "Love", "", ""}, {"pixels", hex.substr(1), "", ""}}, "the drawing did not arrive whole"},
        {"long name", {{"cat", "Love", "", ""}, {"from", std::string(65, 'a'), "", ""}, {"pixels", hex, "", ""}},
         "your name is longer than 64 characters"},
        {"star in keywords", {{"cat", "Love", "", ""}, {"key", "a*b", "", ""}, {"pixels", hex, "", ""}},
         "the keyword text holds \"*\" or \";\""},
        {"long keywords", {{"cat", "Love", "", ""}, {"key", std::string(257, 'k'), "", ""}, {"pixels", hex, "", ""}},
         "the keyword text is longer than 256 characters"},
        {"text file", {{"cat", "Love", "", ""}, file("hello", "notes.txt")}, "a logo file is a .nol, .mcn or .bmp file"},
        {"mixed-case name", {{"cat", "Love", "", ""}, file(files::bytes::nol(drawn), "z.Nol")}, "a logo file is a"},
        {"broken BMP", {{"cat", "Love", "", ""}, file("BM-nothing", "x.bmp")}, "the BMP file cannot be read"},
    };
    for (const auto& c : cases) {
        const auto r = post_form(c.items, origin());
        ASSERT_TRUE(r) << c.what;
        if (!c.refusal.empty()) {
            EXPECT_EQ(r->status, 400) << c.what;
            EXPECT_NE(r->body.find("role=\"alert\">Not uploaded: " + c.refusal), std::string::npos)
                << c.what << ": " << r->body;
            continue;
        }
        // A stored upload answers 303 to /logo/L followed by six digits; the code is the part
        // after "/logo/", its first six characters.
        ASSERT_EQ(r->status, 303) << c.what << ": " << r->body;
        const std::string location = header(r, "Location");
        ASSERT_TRUE(std::regex_match(location, std::regex("/logo/L[0-9]{6}"))) << location;
        const std::string code = location.substr(6);
        // Stored as add.php stores: found by the protocol's search, with its pixels.
        const Page found = parse_reply(get(*client_, "/down.php?od_poz=0&cat=None&str=" + code).body);
        ASSERT_EQ(names(found), std::vector<std::string>{code}) << c.what;
        // Every way of uploading must store the same pixels as the drawing.
        EXPECT_EQ(found.records[0].hex, hex) << c.what;
        EXPECT_EQ(get(*client_, location).status, 200);
    }
    EXPECT_EQ(shown_names(get(*client_, "/?q=zigzag").body).size(), 5u);

    // A refused form comes back filled in, as it was sent.
    const auto again = post_form({{"cat", "Sport", "", ""}, {"from", "Zoë \"Z\"", "", ""}, {"key", "x;y", "", ""},
                                  {"pixels", hex, "", ""}});
    EXPECT_NE(again->body.find("value=\"Zoë &quot;Z&quot;\""), std::string::npos);
    EXPECT_NE(again->body.find("<option value=\"Sport\" selected>"), std::string::npos);
    EXPECT_NE(again->body.find("value=\"" + hex + "\""), std::string::npos);

    // Form-encoded works too; another site's page may not post.
    httplib::Params params{{"cat", "Other"}, {"key", "encoded form"}, {"pixels", hex}};
    // With no Origin header the form-encoded post is stored; a foreign origin or "null" gets 403,
    // and a body that is not a form gets 415.
    EXPECT_EQ(client_->Post("/upload", params)->status, 303);
    const auto foreign = client_->Post("/upload", {{"Origin", "http://elsewhere.example"}}, params);
    EXPECT_EQ(foreign->status, 403);
    EXPECT_NE(foreign->body.find("only from this site"), std::string::npos);
    EXPECT_EQ(client_->Post("/upload", {{"Origin", "null"}}, params)->status, 403);
    EXPECT_EQ(client_->Post("/upload", "<x/>", "text/xml")->status, 415);
    // The server's body limit holds for forms as for everything.
    EXPECT_EQ(post_form({{"cat", "Love", "", ""}, file(std::string(20000, '1'), "big.nol")})->status, 413);
}

}  // namespace
