// The book of the journal screen's benchmark (bench/journal_screen.mjs): a
// chart of about 300 accounts, 200 members, and offerings and expenses whose
// journal entries fill three years, 2022 with 600 entries, 2023 with 6,000 and
// 2024 with 25,000, each written through the handlers' own functions.
// Usage: journal_book DATA-ROOT   (the folder must not hold a book yet)
#include <cstdio>
#include <filesystem>
#include <random>

#include "book_generator.h"

using namespace selvane;
namespace fs = std::filesystem;

namespace {

struct Year {
    int year;
    int entries;
};
constexpr Year kYears[] = {{2022, 600}, {2023, 6000}, {2024, 25000}};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: journal_book DATA-ROOT\n");
        return 2;
    }
    const fs::path root = argv[1];
    if (fs::exists(root / "enhanced_parish_ledger.db")) {
        std::fprintf(stderr, "journal_book: %s already holds a book\n", root.c_str());
        return 2;
    }
    bench::BookSize size;
    size.members = 200;
    size.first_year = kYears[0].year;
    size.years = int(std::size(kYears));
    auto book = bench::start_book(root, size);
    if (!book.ok()) {
        std::fprintf(stderr, "journal_book: %s\n", book.text().c_str());
        return 1;
    }
    std::mt19937 rng(size.seed);
    for (const Year& y : kYears) {
        const auto days = bench::detail::calendar(y.year, 1);
        // One entry in five is an expense's.
        const int expenses = y.entries / 5;
        Status added = bench::add_records(book.value(), days, y.entries - expenses, expenses, rng);
        if (!added.ok()) {
            std::fprintf(stderr, "journal_book: %s\n", added.text().c_str());
            return 1;
        }
    }
    Status finished = bench::finish_book(book.value());
    if (!finished.ok()) {
        std::fprintf(stderr, "journal_book: %s\n", finished.text().c_str());
        return 1;
    }
    return 0;
}
