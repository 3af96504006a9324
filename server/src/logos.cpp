#include "logos.h"

#include "waiting.h"

namespace server {

Logos::Logos(const std::string& where, std::vector<LogoRow> seed_rows, std::function<void(std::string_view)> note)
    : note_(std::move(note)), storage_(open_storage(where))
{
    if (!seed_rows.empty())
        storage_->seed(seed_rows);
    storage_->follow(*this);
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

void Logos::upload_then(LogoRow row, std::function<void(std::function<bool()>)> done)
{
    check_ready();
    storage_->insert_then(std::move(row), [this, done = std::move(done)](std::exception_ptr failed,
                                                                           const LogoRow& written, bool stored) {
        done([this, failed, written, stored] {
            if (failed)
                std::rethrow_exception(failed);
            if (stored)
                catalog_.apply({written});
            return stored;
        });
    });
}

void Logos::lost()
{
    ready_ = false;
    catalog_.abandon_load();
    note_("database lost: answering 503 until it is back");
}

void Logos::reloading(std::size_t about)
{
    catalog_.begin_load(about);
}

void Logos::first_page(int category, std::int64_t total, const std::vector<LogoRow>& rows)
{
    catalog_.first_page(category, total, rows);
}

void Logos::loaded(const LogoRow& row) { catalog_.load(row); }

void Logos::reloaded()
{
    catalog_.end_load();
    ready_ = true;
    std::unique_lock lock(loads_mutex_);
    const bool first = loads_++ == 0;
    const auto call = std::move(on_loaded_);
    lock.unlock();
    if (!first)
        note_("database back: serving " + std::to_string(catalog_.size()) + " logos again");
    else if (call)
        call(catalog_.size());
}

void Logos::when_loaded(std::function<void(std::size_t)> call)
{
    std::unique_lock lock(loads_mutex_);
    if (loads_ == 0) {
        on_loaded_ = std::move(call);
        return;
    }
    lock.unlock();
    call(catalog_.size());
}

void Logos::changed(std::vector<LogoRow>&& rows) { catalog_.apply(rows); }

}  // namespace server
