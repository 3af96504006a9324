#include "routes.h"

#include "storage.h"

#include <algorithm>
#include <stdexcept>

namespace server {

std::optional<std::string> Call::optional(std::string_view key) const
{
    // Asking for a parameter the route does not declare is a fault of the table.
    if (std::none_of(params_.begin(), params_.end(), [key](const Param& p) { return p.name == key; }))
        throw std::logic_error("parameter " + std::string(key) + " is not declared");
    if (request.count(key) > 1)
        throw BadRequest{400, std::string(key) + " is given more than once"};
    return request.value(key);
}

std::string Call::required(std::string_view key) const
{
    auto value = optional(key);
    if (!value)
        throw BadRequest{400, std::string(key) + " is missing"};
    return std::move(*value);
}

HttpReply Route::plain_refusal(int status, const std::string& reason) { return {status, reason + '\n'}; }

std::optional<std::string_view> Router::match(std::string_view pattern, std::string_view path)
{
    const auto hole = pattern.find("{}");
    if (hole == std::string_view::npos)
        return pattern == path ? std::optional<std::string_view>(std::string_view{}) : std::nullopt;
    const std::string_view before = pattern.substr(0, hole);
    const std::string_view after = pattern.substr(hole + 2);
    if (path.size() <= before.size() + after.size() || !path.starts_with(before) || !path.ends_with(after))
        return std::nullopt;
    const std::string_view segment = path.substr(before.size(), path.size() - before.size() - after.size());
    if (segment.find('/') != std::string_view::npos)
        return std::nullopt;
    return segment;
}

HttpReply Router::route(const HttpRequest& request) const
{
    const std::string_view method = request.method == "HEAD" ? "GET" : request.method;
    for (const Route& r : routes_) {
        if (r.method != method)
            continue;
        const auto segment = match(r.pattern, request.path);
        if (!segment)
            continue;
        try {
            return r.handler(Call{request, url_decode(*segment, false), r.params});
        } catch (const BadRequest& bad) {
            return r.refusal(bad.status, bad.reason);
        } catch (const Unavailable&) {
            return r.refusal(503, "the database is out of reach; try again");
        }
    }
    return {404, "no such page\n"};
}

}  // namespace server
