// Readers of request fields, date helpers, range and paging defaults, and the
// query runners every handler uses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "store/db.h"
#include "store/status.h"

namespace selvane {

using json = nlohmann::json;

// Field readers: absent unless the value is an object holding the key with a
// value of an accepted shape.
std::optional<std::string> s(const json& v, const char* key);
std::optional<std::string> p_s(const json& v, const char* key);
std::optional<int64_t> i(const json& v, const char* key);
std::optional<double> f(const json& v, const char* key);
std::optional<std::string> p_date(const json& v, const char* key);

// The strict text rules behind the readers, for callers that hold a bare text.
std::optional<int64_t> parse_int_text(const std::string& t);
std::optional<double> parse_amount_text(const std::string& t);  // commas removed first
std::optional<std::string> normalize_date(const std::string& t);

struct Ymd {
    int year, month, day;
};
bool valid_ymd(int y, int m, int d);
Ymd today();                   // local calendar day
std::string today_s();         // "%Y-%m-%d"
std::string start_year();      // 1 January of this year
std::string month_start();     // the first of the current month
std::string format_ymd(const Ymd& d);
int last_day(int year, int month);  // 0 for a month outside 1..12

std::pair<std::string, std::string> date_range(const json& params, const std::string& def_start,
                                               const std::string& def_end);
// (limit or none, offset)
std::pair<std::optional<int64_t>, int64_t> list_limit(const json& params);

// A further condition on counted rows: SQL text and its parameters.
struct RowFilter {
    std::string condition;  // empty: none
    SqlParams params;
};
// {count, start_date, end_date}: the rows of `table` whose day (first ten
// characters of `date_col`) lies in [start, end] and that meet `filter`.
Result<json> count_rows(Db& db, const char* table, const char* date_col, const std::string& start,
                        const std::string& end, const RowFilter& filter = {});
Result<std::string> required_date(const json& body, const char* first, const char* second);
Status ensure_account(Db& db, int64_t account_id, const char* account_type);

Result<json> qs(Db& db, std::string_view sql, const SqlParams& params = {});
Result<int64_t> scalar_i64(Db& db, std::string_view sql);
Result<std::filesystem::path> backup_dir(const std::filesystem::path& root);

// Create a folder with its parents; the OS text on failure.
Status make_dirs(const std::filesystem::path& dir);

}  // namespace selvane
