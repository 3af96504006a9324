// The server's one table of routes: which handler answers a request, by method
// and path, and the parameters each handler reads.
#pragma once

#include "http_server.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// A request the handler cannot serve as asked, and why, in one line.
struct BadRequest {
    int status = 400;
    std::string reason;
};

struct Param {
    std::string_view name;
    bool required = false;
    // A file's content, taken as bytes; every other parameter must be UTF-8 text.
    bool bytes = false;
};

// What a handler gets: the request, the path segment its pattern captured
// (percent-decoded), and the parameters its route declares.
class Call {
public:
    Call(const HttpRequest& req, std::string segment, std::span<const Param> params)
        : request(req), captured(std::move(segment)), params_(params)
    {
    }

    const HttpRequest& request;
    const std::string captured;

    // A parameter given twice is refused rather than guessed at.
    std::optional<std::string> optional(std::string_view key) const;
    std::string required(std::string_view key) const;

private:
    std::span<const Param> params_;
};

struct Route {
    using Handler = std::function<HttpReply(const Call&)>;
    // Turns a refusal (a BadRequest, the database out of reach) into a reply.
    using Refusal = std::function<HttpReply(int status, const std::string& reason)>;

    std::string_view method;  // "GET" answers HEAD as well
    // A path, or a path with one "{}" standing for a segment: "/logo/{}.png".
    std::string_view pattern;
    std::vector<Param> params;
    Handler handler;
    Refusal refusal = plain_refusal;

    static HttpReply plain_refusal(int status, const std::string& reason);
};

class Router {
public:
    explicit Router(std::vector<Route> routes) : routes_(std::move(routes)) {}

    // The first route whose method and pattern fit answers; 404 when none does.
    // A POST's form fields join the query's parameters; a POST from another
    // site's page is refused.
    HttpReply route(const HttpRequest& request) const;

    // No Origin (not a browser's form), or one naming the host asked.
    static bool same_site(const HttpRequest& request);

    // The segment a pattern with "{}" captures from a path, still encoded.
    static std::optional<std::string_view> match(std::string_view pattern, std::string_view path);

private:
    static HttpReply posted(const Route& r, const HttpRequest& request, std::string_view segment);
    std::vector<Route> routes_;
};

}  // namespace server
