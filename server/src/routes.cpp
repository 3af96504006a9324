#include "routes.h"

#include "forms.h"
#include "protocol.h"
#include "storage.h"

#include <algorithm>
#include <stdexcept>

namespace server {

std::optional<std::string> Call::optional(std::string_view key) const
{
    // Asking for a parameter the route does not declare is a fault of the table.
    const auto param = std::find_if(params_.begin(), params_.end(), [key](const Param& p) { return p.name == key; });
    if (param == params_.end())
        throw std::logic_error("parameter " + std::string(key) + " is not declared");
    if (request.count(key) > 1)
        throw BadRequest{400, std::string(key) + " is given more than once"};
    auto value = request.value(key);
    // Checked where every handler takes its parameters, from a query or a form,
    // so no handler and no database meets malformed text.
    if (value && !param->bytes && !is_utf8(*value))
        throw BadRequest{400, std::string(key) + " is not valid UTF-8"};
    return value;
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

bool Router::same_site(const HttpRequest& request)
{
    // Browsers name the page a form was sent from; the host it names must be ours.
    const auto origin = request.header("origin");
    if (!origin)
        return true;
    const auto scheme_end = origin->find("://");
    const auto host = request.header("host");
    return scheme_end != std::string::npos && host && !host->empty()
           && std::string_view(*origin).substr(scheme_end + 3) == *host;
}

HttpReply Router::route(const HttpRequest& request) const
{
    std::string_view method = request.method;
    if (method == "HEAD")
        method = "GET";
    for (const Route& r : routes_) {
        if (r.method != method)
            continue;
        const auto segment = match(r.pattern, request.path);
        if (!segment)
            continue;
        try {
            if (request.method == "POST")
                return posted(r, request, *segment);
            return r.handler(Call{request, url_decode(*segment, false), r.params});
        } catch (const BadRequest& bad) {
            return r.refusal(bad.status, bad.reason);
        } catch (const Unavailable&) {
            return r.refusal(503, "the database is out of reach; try again");
        }
    }
    return {404, "no such page\n"};
}

HttpReply Router::posted(const Route& r, const HttpRequest& request, std::string_view segment)
{
    if (!same_site(request))
        throw BadRequest{403, "a form is taken only from this site's own pages"};
    HttpRequest form = request;
    for (auto& param : form_params(request.header("content-type").value_or(""), request.body))
        form.params.push_back(std::move(param));
    return r.handler(Call{form, url_decode(segment, false), r.params});
}

}  // namespace server
