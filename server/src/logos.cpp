#include "logos.h"

#include "waiting.h"

namespace server {

Logos::Logos(const std::string& where, std::vector<LogoRow> seed_rows, std::function<void(std::string_view)> note)
    : note_(std::move(note)), storage_(open_storage(where))
{
    if (!seed_rows.empty())
        storage_->seed(seed_rows);
    storage_->follow(*this);
    followed_ = true;
}

Logos::~Logos() { storage_.reset(); }

Catalog::FindIds Logos::matcher() const
{
    return [this](const std::vector<std::string>& words) { return storage_->match(words); };
}

void Logos::check_ready() const
{
    if (!ready_)
        throw Unavailable("the database is out of reach");
}

std::string Logos::page(int category, std::int64_t offset) const
{
    check_ready();
    return catalog_.page(category, offset);
}

std::string Logos::search(const std::vector<std::string>& words, std::optional<int> category,
                          std::int64_t offset) const
{
    check_ready();
    return catalog_.search(words, category, offset, matcher());
}

Catalog::Rows Logos::page_rows(int category, std::int64_t offset) const
{
    check_ready();
    return catalog_.page_rows(category, offset);
}

Catalog::Rows Logos::search_rows(const std::vector<std::string>& words, std::optional<int> category,
                                 std::int64_t offset) const
{
    check_ready();
    return catalog_.search_rows(words, category, offset, matcher());
}

std::optional<LogoRow> Logos::find(std::string_view name) const
{
    check_ready();
    return catalog_.find(name);
}

void Logos::notice_use(std::string_view name)
{
    check_ready();
    about_to_wait();
    if (const auto count = storage_->bump(name))
        catalog_.raise_count(name, *count);
}

bool Logos::upload(LogoRow& row)
{
    check_ready();
    about_to_wait();
    if (!storage_->insert(row))
        return false;
    catalog_.apply({row});
    return true;
}

void Logos::lost()
{
    ready_ = false;
    note_("database lost: answering 503 until it is back");
}

void Logos::reload(std::vector<LogoRow>&& rows)
{
    catalog_.replace_all(std::move(rows));
    ready_ = true;
    if (followed_)
        note_("database back: serving " + std::to_string(catalog_.size()) + " logos again");
}

void Logos::changed(std::vector<LogoRow>&& rows) { catalog_.apply(rows); }

}  // namespace server
