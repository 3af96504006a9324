#include "storage.h"

#include "pg_storage.h"
#include "protocol.h"
#include "sqlite_storage.h"

#include <algorithm>

namespace server {

bool is_database_uri(std::string_view where)
{
    return where.starts_with("postgresql://") || where.starts_with("postgres://");
}

std::unique_ptr<Storage> open_storage(const std::string& where)
{
    if (is_database_uri(where))
        return std::make_unique<PgStorage>(where);
    return std::make_unique<SqliteStorage>(where);
}

void Storage::insert_then(LogoRow row, Inserted done)
{
    bool stored = false;
    std::exception_ptr failed;
    try {
        stored = insert(row);
    } catch (const DatabaseError&) {
        failed = std::current_exception();
    }
    done(failed, row, stored);
}

std::string_view category_word(int category) { return CATEGORIES.at(static_cast<std::size_t>(category)); }

int stored_category(std::string_view word)
{
    return category_index(word).value_or(static_cast<int>(CATEGORIES.size()) - 1);
}

std::string describe_place(std::string_view where)
{
    std::string shown(where);
    if (!is_database_uri(where))
        return shown;
    // scheme://user:password@host/db?password=...: keep all but the passwords.
    const auto authority = shown.find("://") + 3;
    const auto at = shown.find('@', authority);
    const auto colon = shown.find(':', authority);
    if (at != std::string::npos && colon < at)
        shown.replace(colon + 1, at - colon - 1, "***");
    for (auto key = shown.find("password=", shown.find('?')); key != std::string::npos && shown.find('?') < key;
         key = shown.find("password=", key + 1)) {
        const auto value = key + 9;
        shown.replace(value, std::min(shown.find('&', value), shown.size()) - value, "***");
    }
    return shown;
}

}  // namespace server
