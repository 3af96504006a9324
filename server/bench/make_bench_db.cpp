// Fills a new database with many logos for the load benchmark: random
// pictures, categories, counts, ages and keywords drawn from a vocabulary of
// made-up words, so a keyword finds a few hundred logos as real ones would,
// and two common words, "sun" and "moon", that one logo in eight holds each.
#include "protocol.h"
#include "storage.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

std::string made_up_word(std::mt19937_64& rng)
{
    static constexpr const char* SYLLABLES[] = {"ka", "lo", "mi", "ne", "ru", "ta", "vo", "zi", "be", "do",
                                                "fa", "gu", "ho", "ji", "pe", "sa", "to", "wu", "ya", "xe"};
    std::uniform_int_distribution<int> syllable(0, 19), length(2, 3);
    std::string w;
    for (int n = length(rng); n > 0; --n)
        w += SYLLABLES[syllable(rng)];
    return w;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FILE|URI [COUNT]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const long count = argc == 3 ? std::atol(argv[2]) : 100000;
    // Every logo code there is; uploads then find none free, so a database that
    // is to take uploads holds fewer.
    if (count < 1 || count > 1000000) {
        std::fprintf(stderr, "COUNT must be from 1 to 1000000\n");
        return 2;
    }
    if (!server::is_database_uri(path) && std::filesystem::exists(path)) {
        std::fprintf(stderr, "%s exists already\n", path.c_str());
        return 1;
    }

    std::mt19937_64 rng(8350);
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 1000; ++i)
        vocabulary.push_back(made_up_word(rng));
    std::uniform_int_distribution<std::size_t> pick_word(0, vocabulary.size() - 1);
    std::uniform_int_distribution<int> category(0, static_cast<int>(server::CATEGORIES.size()) - 1);
    std::uniform_int_distribution<int> nibble(0, 15);
    std::geometric_distribution<int> uses(0.05);
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::uniform_int_distribution<std::int64_t> age(0, 3LL * 365 * 24 * 3600 * 1000);
    std::bernoulli_distribution common(1.0 / 8);

    std::vector<server::LogoRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        server::LogoRow row;
        row.category = category(rng);
        row.uploader = "bench";
        char code[16];
        std::snprintf(code, sizeof code, "L%06ld", i);
        row.name = code;
        row.keywords = vocabulary[pick_word(rng)] + ' ' + vocabulary[pick_word(rng)] + ' ' + vocabulary[pick_word(rng)];
        if (common(rng))
            row.keywords += " sun";
        if (common(rng))
            row.keywords += " moon";
        for (int d = 0; d < 252; ++d)
            row.hex += "0123456789ABCDEF"[nibble(rng)];
        row.count = uses(rng);
        row.created = now - age(rng);
        rows.push_back(std::move(row));
    }
    if (!server::open_storage(path)->seed(rows)) {
        std::fprintf(stderr, "%s holds logos already\n", server::describe_place(path).c_str());
        return 1;
    }
    std::printf("%ld logos in %s\n", count, server::describe_place(path).c_str());
    // A keyword list for the search benchmark.
    for (std::size_t i = 0; i < 200; ++i)
        std::printf("word %s\n", vocabulary[i * 5].c_str());
    return 0;
}
