#include "gallery/gallery.h"

#include "files/logo_bytes.h"
#include "gallery/files.h"
#include "gallery/png.h"
#include "model/pixel_font.h"
#include "request_rules.h"
#include "protocol.h"

#include <cctype>
#include <charconv>
#include <mutex>
#include <random>
#include <stdexcept>

namespace server::gallery {

namespace {

constexpr std::string_view HTML = "text/html; charset=utf-8";
constexpr std::string_view TITLE = "MOSAICON";
constexpr int TITLE_SCALE = 4;
// Enough for every picture of a large collection at two scales.
constexpr std::size_t MAX_PICTURES = 1 << 18;
constexpr int UPLOAD_TRIES = 10;

// The files a logo can be taken as, in the order of the editor's save dialog. The PNG
// file has a path of its own: NAME.png is the page's picture.
struct Download {
    std::string_view extension;
    std::string_view pattern;
    std::string_view label;
    std::string_view content_type;
    std::string (*bytes)(const logo::Bitmap&);
    std::string_view about;
};
constexpr Download DOWNLOADS[] = {
    {"nol", "/logo/{}.nol", "NOL", "image/x-nokia-operator-logo", files::bytes::nol, "the Nokia operator-logo file"},
    {"bmp", "/logo/{}.bmp", "BMP", "image/bmp", files::bytes::bmp, "a 72 × 14 picture, black on white"},
    {"mcn", "/logo/{}.mcn", "MCN", "image/x-mosaicon-logo", files::bytes::mcn, "Mosaicon's own file"},
    {"ngg", "/logo/{}.ngg", "NGG", "image/x-nokia-group-graphic", files::bytes::ngg, "a Nokia group graphic, as gammu writes it"},
    {"nlm", "/logo/{}.nlm", "NLM", "image/x-nokia-logo-manager",
     [](const logo::Bitmap& b) { return files::bytes::nlm(b, files::Kind::unknown); }, "a Nokia Logo Manager file"},
    {"otb", "/logo/{}.otb", "OTB", "image/x-ota-bitmap", files::bytes::otb, "the OTA bitmap a logo SMS carries"},
    {"wbmp", "/logo/{}.wbmp", "WBMP", "image/vnd.wap.wbmp", files::bytes::wbmp, "a wireless bitmap"},
    {"xpm", "/logo/{}.xpm", "XPM", "image/x-xpixmap", files::bytes::xpm, "an X pixmap of two colours"},
    {"png", "/logo/{}/file.png", "PNG", "image/png", files::bytes::png, "a 72 × 14 picture, black on white"},
};

void add_headers(HttpReply& reply, std::string_view cache)
{
    reply.headers.emplace_back("Content-Security-Policy", CONTENT_SECURITY_POLICY);
    reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
    reply.headers.emplace_back("Referrer-Policy", "same-origin");
    reply.headers.emplace_back("Cache-Control", cache);
}

HttpReply reply_of(int status, std::string body, std::string_view type, std::string_view cache)
{
    HttpReply reply{status, std::move(body), std::string(type)};
    add_headers(reply, cache);
    return reply;
}

// "Party && Fun" is the editor's caption; a page shows "Party & Fun".
std::string category_label(int category)
{
    std::string label(protocol::CATEGORY_TABLE.at(static_cast<std::size_t>(category)).browser_caption);
    for (auto at = label.find("&&"); at != std::string::npos; at = label.find("&&", at + 1))
        label.erase(at, 1);
    return label;
}

// A positive whole number of at most max; nothing for anything else.
std::optional<std::int64_t> whole_number(std::string_view text, std::int64_t max)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 1 || value > max)
        return std::nullopt;
    return value;
}

// The name of a file to save a logo as: its name, with anything odd in it made plain.
std::string file_name(std::string_view name, std::string_view extension)
{
    std::string out;
    for (const char c : name)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return out + '.' + std::string(extension);
}

bool matches(std::string_view tag_list, std::string_view tag)
{
    // If-None-Match: a list of tags, or "*".
    for (std::size_t at = 0; at < tag_list.size();) {
        const auto comma = tag_list.find(',', at);
        std::string_view one = tag_list.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        while (!one.empty() && one.front() == ' ')
            one.remove_prefix(1);
        while (!one.empty() && one.back() == ' ')
            one.remove_suffix(1);
        if (one.starts_with("W/"))
            one.remove_prefix(2);
        if (one == tag || one == "*")
            return true;
        if (comma == std::string_view::npos)
            break;
        at = comma + 1;
    }
    return false;
}

// A reply that may be answered "not modified" when the client holds these bytes already.
HttpReply validated(const Call& call, std::string body, std::string_view type, std::string_view cache,
                    const std::string& tag)
{
    const auto held = call.request.header("if-none-match");
    const bool fresh = held && matches(*held, tag);
    HttpReply reply = reply_of(fresh ? 304 : 200, fresh ? std::string{} : std::move(body), type, cache);
    reply.headers.emplace_back("ETag", tag);
    return reply;
}

std::string_view type_of(std::string_view name)
{
    if (name.ends_with(".css"))
        return "text/css; charset=utf-8";
    if (name.ends_with(".js"))
        return "text/javascript; charset=utf-8";
    if (name.ends_with(".png"))
        return "image/png";
    return "application/octet-stream";
}

// Whether a file's name holds the extension as the editor recognises it: all in
// lower or all in upper case, anywhere in the name.
bool names_type(std::string_view name, std::string_view lower_extension)
{
    std::string upper(lower_extension);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name.find(lower_extension) != std::string_view::npos || name.find(upper) != std::string_view::npos;
}

}  // namespace

std::string entity_tag(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string tag = "\"";
    for (int shift = 60; shift >= 0; shift -= 4)
        tag += HEX[(hash >> shift) & 15];
    return tag + '"';
}

std::string_view embedded(std::string_view name)
{
    for (const auto& file : embedded_files())
        if (file.name == name)
            return file.bytes;
    throw std::logic_error("no embedded file " + std::string(name));
}

struct Gallery::Templates {
    Template layout{embedded("templates/layout.html")};
    Template browse{embedded("templates/browse.html")};
    Template tab{embedded("templates/tab.html")};
    Template card{embedded("templates/card.html")};
    Template pager{embedded("templates/pager.html")};
    Template link{embedded("templates/link.html")};
    Template logo{embedded("templates/logo.html")};
    Template download{embedded("templates/download.html")};
    Template upload{embedded("templates/upload.html")};
    Template option{embedded("templates/option.html")};
    Template message{embedded("templates/message.html")};
    Template editor_head{embedded("templates/editor_head.html")};
};

struct Gallery::Picture {
    std::string png;
    std::string tag;
};

struct Gallery::UploadFields {
    int category = 6;
    std::string from;
    std::string key;
    std::string pixels;
};

Gallery::Gallery(Logos& logos, std::function<std::int64_t()> clock)
    : logos_(logos), clock_(std::move(clock)), templates_(std::make_unique<Templates>())
{
    logo::Bitmap title;
    pixel_font::draw_text(title, TITLE, 0, 0);
    title_png_ = two_colour_png(
        pixel_font::text_width(TITLE) * TITLE_SCALE, pixel_font::GLYPH_H * TITLE_SCALE,
        [&](int x, int y) { return title.pixel(x / TITLE_SCALE, y / TITLE_SCALE); }, {0, 0, 0}, {0xFF, 0xB0, 0x00});
}

Gallery::~Gallery() = default;

std::vector<Route> Gallery::routes()
{
    const auto by = [this](HttpReply (Gallery::*handler)(const Call&) const) {
        return [this, handler](const Call& call) { return (this->*handler)(call); };
    };
    const auto refusal = [this](int status, const std::string& reason) { return refused(status, reason); };
    std::vector<Route> table{
        {"GET", "/", {{"cat"}, {"page"}, {"q"}}, by(&Gallery::browse), refusal},
        {"GET", "/logo/{}.png", {{"scale"}}, by(&Gallery::picture)},
    };
    for (std::size_t i = 0; i < std::size(DOWNLOADS); ++i)
        table.push_back({"GET", DOWNLOADS[i].pattern, {}, [this, i](const Call& call) { return download(call, i); }, refusal});
    table.push_back({"GET", "/logo/{}", {}, by(&Gallery::logo_page), refusal});
    table.push_back({"GET", "/upload", {}, by(&Gallery::upload_form), refusal});
    table.push_back({"POST",
                     "/upload",
                     {{"cat"}, {"from"}, {"key"}, {"pixels"}, {"file", false, true}, {"file.filename"}},
                     by(&Gallery::upload),
                     refusal});
    table.push_back({"GET", "/static/title.png", {}, by(&Gallery::title_picture)});
    table.push_back({"GET", "/static/{}", {}, by(&Gallery::static_file)});
    return table;
}

HttpReply Gallery::page(int status, std::string_view title, const std::string& main, std::string_view head) const
{
    std::string html;
    html.reserve(main.size() + 2048);
    templates_->layout.render(html, {{"title", title}, {"main", main}, {"head", head}});
    return reply_of(status, std::move(html), HTML, "no-cache");
}

HttpReply Gallery::refused(int status, const std::string& reason) const
{
    const std::string main = "<h1>" + escape_text(status == 404 ? "Not found" : "Refused") + "</h1>"
                             + templates_->message.render({{"kind", "refusal"}, {"role", "alert"}, {"text", reason}});
    return page(status, status == 404 ? "Not found" : "Refused", main);
}

HttpReply Gallery::browse(const Call& call) const
{
    const std::string q = call.optional("q").value_or("");
    const auto page_text = call.optional("page");
    std::int64_t page_no = 1;
    if (page_text) {
        const auto n = whole_number(*page_text, INT32_MAX / protocol::PAGE_SIZE);
        if (!n)
            throw BadRequest{400, "page must be a whole number from 1 up"};
        page_no = *n;
    }
    const std::int64_t offset = (page_no - 1) * protocol::PAGE_SIZE;

    std::optional<int> category;
    Catalog::Rows found;
    std::string heading;
    if (!q.empty()) {
        // The protocol's keyword search: every category, the same words and order.
        std::vector<std::string> words;
        try {
            words = search_words(q);
        } catch (BadRequest& bad) {
            // The protocol names its parameter; the page names the box.
            if (bad.reason.starts_with("str "))
                bad.reason.replace(0, 3, "the search");
            throw;
        }
        if (!words.empty())
            found = logos_.search_rows(words, std::nullopt, offset);
        heading = "Logos for “" + q + "”";
    } else {
        category = category_index(call.optional("cat").value_or(std::string(CATEGORIES[0])));
        if (!category)
            throw BadRequest{404, "there is no such category"};
        found = logos_.page_rows(*category, offset);
        heading = category_label(*category);
    }

    const Templates& t = *templates_;
    std::string tabs;
    for (int i = 0; i < static_cast<int>(CATEGORIES.size()); ++i)
        t.tab.render(tabs, {{"word", CATEGORIES[static_cast<std::size_t>(i)]},
                            {"label", category_label(i)},
                            {"current", category == i ? " aria-current=\"page\"" : ""}});
    std::string cards;
    cards.reserve(found.rows.size() * 600);
    for (const auto& row : found.rows) {
        const std::string count = std::to_string(row.count);
        t.card.render(cards, {{"name", row.name},
                              {"uploader", row.uploader.empty() ? "someone" : row.uploader},
                              {"count", count},
                              {"times", row.count == 1 ? "time" : "times"}});
    }

    std::string message;
    if (found.rows.empty())
        message = t.message.render(
            {{"kind", "note"}, {"role", "status"}, {"text", page_no > 1 ? "No logos on this page." : "No logos found."}});

    std::string pager;
    if (found.page_count > 1) {
        const std::string base = q.empty() ? "/?cat=" + escape_url(CATEGORIES[static_cast<std::size_t>(*category)])
                                           : "/?q=" + escape_url(q);
        const auto link = [&](std::int64_t to, std::string_view label, std::string_view rel) {
            if (to < 1 || to > found.page_count || to == found.page_no)
                return std::string("<span class=\"off\">") + escape_text(label) + "</span>";
            return t.link.render({{"href", base + "&page=" + std::to_string(to)}, {"rel", rel}, {"label", label}});
        };
        const std::string page_shown = std::to_string(found.page_no);
        const std::string pages = std::to_string(found.page_count);
        pager = t.pager.render({{"first", link(1, "« First", "first")},
                                {"previous", link(found.page_no - 1, "‹ Previous", "prev")},
                                {"next", link(found.page_no + 1, "Next ›", "next")},
                                {"last", link(found.page_count, "Last »", "last")},
                                {"page", page_shown},
                                {"pages", pages}});
    }

    std::string main;
    main.reserve(cards.size() + tabs.size() + 2048);
    t.browse.render(main, {{"tabs", tabs},
                           {"q", q},
                           {"heading", heading},
                           {"message", message},
                           {"cards", cards},
                           {"pager", pager}});
    return page(200, heading, main);
}

HttpReply Gallery::logo_page(const Call& call) const
{
    const auto row = logos_.find(call.captured);
    if (!row)
        throw BadRequest{404, "there is no logo of that name"};
    const Templates& t = *templates_;
    std::string downloads;
    for (const auto& d : DOWNLOADS)
        t.download.render(downloads, {{"name", row->name},
                                      {"tail", d.pattern.substr(d.pattern.find("{}") + 2)},
                                      {"file", file_name(row->name, d.extension)},
                                      {"label", d.label},
                                      {"about", d.about}});
    const std::string count = std::to_string(row->count);
    const std::string main = t.logo.render({{"name", row->name},
                                            {"category", CATEGORIES[static_cast<std::size_t>(row->category)]},
                                            {"category_label", category_label(row->category)},
                                            {"uploader", row->uploader.empty() ? "someone" : row->uploader},
                                            {"count", count},
                                            {"times", row->count == 1 ? "time" : "times"},
                                            {"keywords", row->keywords.empty() ? "none" : row->keywords},
                                            {"downloads", downloads}});
    return page(200, row->name, main);
}

HttpReply Gallery::picture(const Call& call) const
{
    const auto scale_text = call.optional("scale");
    const auto scale = scale_text ? whole_number(*scale_text, MAX_SCALE) : std::optional<std::int64_t>(4);
    if (!scale)
        throw BadRequest{400, "scale must be a whole number from 1 to " + std::to_string(MAX_SCALE)};
    std::string key = call.captured;
    key += '\0';
    key += std::to_string(*scale);

    std::shared_ptr<const Picture> shown;
    {
        std::shared_lock lock(pictures_mutex_);
        if (const auto it = pictures_.find(key); it != pictures_.end())
            shown = it->second;
    }
    if (!shown) {
        const auto row = logos_.find(call.captured);
        if (!row)
            throw BadRequest{404, "there is no logo of that name"};
        auto made = std::make_shared<Picture>();
        made->png = logo_png(logo::Bitmap::from_hex(row->hex), static_cast<int>(*scale));
        made->tag = entity_tag(made->png);
        std::unique_lock lock(pictures_mutex_);
        if (pictures_.size() >= MAX_PICTURES)
            pictures_.clear();
        shown = pictures_.emplace(std::move(key), std::move(made)).first->second;
    }
    // A logo's pixels never change under its name.
    return validated(call, shown->png, "image/png", "public, max-age=31536000, immutable", shown->tag);
}

HttpReply Gallery::download(const Call& call, std::size_t format) const
{
    const auto row = logos_.find(call.captured);
    if (!row)
        throw BadRequest{404, "there is no logo of that name"};
    const Download& d = DOWNLOADS[format];
    // Taking a logo counts as a use, as used.php does; a HEAD takes nothing.
    if (call.request.method == "GET")
        logos_.notice_use(row->name);
    HttpReply reply = reply_of(200, d.bytes(logo::Bitmap::from_hex(row->hex)), d.content_type, "no-store");
    reply.headers.emplace_back("Content-Disposition",
                               "attachment; filename=\"" + file_name(row->name, d.extension) + "\"");
    return reply;
}

std::string Gallery::upload_main(const UploadFields& fields, const std::string& refusal) const
{
    const Templates& t = *templates_;
    std::string options;
    for (int i = 0; i < static_cast<int>(CATEGORIES.size()); ++i)
        t.option.render(options, {{"word", CATEGORIES[static_cast<std::size_t>(i)]},
                                  {"label", category_label(i)},
                                  {"selected", fields.category == i ? " selected" : ""}});
    const std::string message =
        refusal.empty() ? std::string{}
                        : t.message.render({{"kind", "refusal"}, {"role", "alert"}, {"text", "Not uploaded: " + refusal}});
    return t.upload.render({{"message", message},
                            {"options", options},
                            {"from", fields.from},
                            {"key", fields.key},
                            {"pixels", fields.pixels}});
}

HttpReply Gallery::upload_form(const Call&) const
{
    return page(200, "Upload a logo", upload_main({}, {}), embedded("templates/editor_head.html"));
}

HttpReply Gallery::upload(const Call& call) const
{
    UploadFields fields;
    fields.from = call.optional("from").value_or("");
    fields.key = call.optional("key").value_or("");
    fields.pixels = call.optional("pixels").value_or("");
    const auto category = category_index(call.optional("cat").value_or(""));
    if (category)
        fields.category = *category;
    const std::string head(embedded("templates/editor_head.html"));
    const auto refuse = [&](const std::string& reason) {
        return page(400, "Upload a logo", upload_main(fields, reason), head);
    };
    if (!category)
        return refuse("choose one of the categories");

    const std::string file = call.optional("file").value_or("");
    const std::string file_name_given = call.optional("file.filename").value_or("");
    std::optional<logo::Bitmap> drawn;
    if (!file.empty() || !file_name_given.empty()) {
        if (names_type(file_name_given, ".bmp")) {
            drawn = files::bytes::plain_bmp(file);
            if (!drawn)
                return refuse("the BMP file cannot be read; an uncompressed BMP can");
        } else if (names_type(file_name_given, ".nol")) {
            drawn = logo::Bitmap::from_bits(files::bytes::nol_bits(file));
        } else if (names_type(file_name_given, ".mcn")) {
            drawn = logo::Bitmap::from_bits(files::bytes::mcn_bits(file));
        } else {
            return refuse("a logo file is a .nol, .mcn or .bmp file");
        }
        fields.pixels = drawn->hex();
    } else if (!fields.pixels.empty()) {
        if (!is_logo_hex(fields.pixels))
            return refuse("the drawing did not arrive whole; draw it again");
        drawn = logo::Bitmap::from_hex(fields.pixels);
    } else {
        return refuse("draw a logo or choose a logo file");
    }

    LogoRow row;
    row.category = *category;
    row.uploader = fields.from;
    row.keywords = fields.key;
    row.hex = drawn->hex();
    std::random_device random;
    for (int attempt = 0; attempt < UPLOAD_TRIES; ++attempt) {
        row.name = protocol::logo_code((std::uint64_t{random()} << 32) | random());
        try {
            check_new_logo(row);
        } catch (const BadRequest& bad) {
            // add.php names its fields; the page names them as the form does.
            std::string reason = bad.reason;
            if (reason.starts_with("from "))
                reason.replace(0, 4, "your name");
            else if (reason.starts_with("key "))
                reason.replace(0, 3, "the keyword text");
            return refuse(reason);
        }
        row.created = clock_();
        if (logos_.upload(row)) {
            HttpReply reply = reply_of(303, {}, HTML, "no-store");
            reply.headers.emplace_back("Location", "/logo/" + escape_url(row.name));
            return reply;
        }
    }
    return refuse("no free logo code was found; try again");
}

HttpReply Gallery::static_file(const Call& call) const
{
    if (call.captured.find('/') != std::string::npos || call.captured.starts_with('.'))
        throw BadRequest{404, "no such file"};
    std::string_view bytes;
    try {
        bytes = embedded("static/" + call.captured);
    } catch (const std::logic_error&) {
        throw BadRequest{404, "no such file"};
    }
    return validated(call, std::string(bytes), type_of(call.captured), "no-cache", entity_tag(bytes));
}

HttpReply Gallery::title_picture(const Call& call) const
{
    return validated(call, title_png_, "image/png", "no-cache", entity_tag(title_png_));
}

}  // namespace server::gallery
