// Helpers shared by the robustness tests and the fuzz target: a small chart of
// accounts written straight into the tables (so the book routes have something
// to book on whatever else is bound), and a dump of every table to compare the
// books before and after a run of requests.
#pragma once

#include <sqlite3.h>

#include <string>

#include "store/db.h"

namespace selvane::robust {

// Two three-level trees: income 010000 > 010100 > 010101, 010102 and
// expense 020000 > 020100 > 020101, 020102. Leaf ids are 3, 4 (income) and
// 7, 8 (expense) on a fresh database.
inline const char kSeedAccounts[] = R"SQL(
INSERT INTO account_structure (id, account_code, account_name, account_type, gwan_code, hang_code, mok_code, level, parent_id) VALUES
 (1, '010000', '헌금', 'income', '01', '00', '00', 1, NULL),
 (2, '010100', '일반헌금', 'income', '01', '01', '00', 2, 1),
 (3, '010101', '주일헌금', 'income', '01', '01', '01', 3, 2),
 (4, '010102', '감사헌금', 'income', '01', '01', '02', 3, 2),
 (5, '020000', '사례비', 'expense', '02', '00', '00', 1, NULL),
 (6, '020100', '교역자사례', 'expense', '02', '01', '00', 2, 5),
 (7, '020101', '담임목사', 'expense', '02', '01', '01', 3, 6),
 (8, '020102', '관리비', 'expense', '02', '01', '02', 3, 6);
INSERT INTO members (id, name, member_code, is_active) VALUES (1, '김철수', 'M0001', 1), (2, '이영희', 'M0002', 1);
)SQL";

constexpr int64_t kIncomeLeaf = 3, kIncomeLeaf2 = 4, kExpenseLeaf = 7, kExpenseLeaf2 = 8, kMember = 1;

// Every row of every user table, in a stable order, as one text.
inline std::string dump_tables(Db& db) {
    std::string out;
    auto tables =
        db.prepare("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    if (!tables.ok()) return "dump failed: " + tables.text();
    while (true) {
        auto more = tables.value().step();
        if (!more.ok() || !more.value()) break;
        std::string name = tables.value().get_text(0).value();
        out += "== " + name + "\n";
        auto rows = db.prepare("SELECT * FROM \"" + name + "\" ORDER BY rowid");
        if (!rows.ok()) return "dump failed: " + rows.text();
        sqlite3_stmt* st = rows.value().raw();
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c) out += '|';
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_NULL:
                        out += "NULL";
                        break;
                    case SQLITE_INTEGER:
                        out += std::to_string(sqlite3_column_int64(st, c));
                        break;
                    case SQLITE_FLOAT:
                        out += "f" + std::to_string(sqlite3_column_double(st, c));
                        break;
                    default: {
                        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                        out += "'" + std::string(t ? t : "", sqlite3_column_bytes(st, c)) + "'";
                    }
                }
            }
            out += '\n';
        }
    }
    return out;
}

}  // namespace selvane::robust
