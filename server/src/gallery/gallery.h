// The logo database as web pages: browsing by category and keyword, a page per
// logo with its files, pictures made here, and an upload page with a pixel
// editor. Everything comes from the catalog and the database, so any number of
// servers behind a balancer show the same; only the pictures are kept, as a cache.
#pragma once

#include "gallery/html.h"
#include "logos.h"
#include "routes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace server::gallery {

// The headers every gallery reply carries: no inline script or style, no
// guessing of types, no address sent to other sites.
inline constexpr std::string_view CONTENT_SECURITY_POLICY =
    "default-src 'none'; img-src 'self'; style-src 'self'; script-src 'self'; form-action 'self'; "
    "base-uri 'none'; frame-ancestors 'none'";

class Gallery {
public:
    // clock: Unix time in milliseconds, for uploads.
    Gallery(Logos& logos, std::function<std::int64_t()> clock);
    ~Gallery();
    Gallery(const Gallery&) = delete;
    Gallery& operator=(const Gallery&) = delete;

    std::vector<Route> routes();

private:
    struct Templates;
    struct Picture;

    HttpReply browse(const Call& call) const;
    HttpReply logo_page(const Call& call) const;
    HttpReply picture(const Call& call) const;
    HttpReply download(const Call& call, std::size_t format) const;
    HttpReply upload_form(const Call& call) const;
    HttpReply upload(const Call& call) const;
    HttpReply static_file(const Call& call) const;
    HttpReply title_picture(const Call& call) const;

    // A whole page: the layout around main, with the page's own extra head.
    HttpReply page(int status, std::string_view title, const std::string& main, std::string_view head = {}) const;
    HttpReply refused(int status, const std::string& reason) const;
    struct UploadFields;
    std::string upload_main(const UploadFields& fields, const std::string& refusal) const;

    Logos& logos_;
    std::function<std::int64_t()> clock_;
    std::unique_ptr<const Templates> templates_;
    std::string title_png_;

    // Pictures by name and scale; a logo's pixels never change under its name.
    mutable std::shared_mutex pictures_mutex_;
    mutable std::unordered_map<std::string, std::shared_ptr<const Picture>> pictures_;
};

// A strong validator for bytes: the same on every server for the same bytes.
std::string entity_tag(std::string_view bytes);

}  // namespace server::gallery
