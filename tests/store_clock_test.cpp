// The clock: pinned days drive the day helpers, the time stamps of file
// names and the database engine's own "now"; a run is pinned through the
// environment, and a value that does not read stops start-up.
#include <cstdlib>
#include <ctime>

#include "support/bridge_support.h"
#include "store/clock.h"
#include "store/dates.h"
#include "support/app_support.h"

namespace selvane::testing {
namespace {

// Holds the local time zone at one POSIX zone for as long as it lives.
class ZonePin {
public:
    // Keeps any earlier TZ for the destructor. tzset makes the C library reread TZ at once rather
    // than at its next call.
    explicit ZonePin(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZonePin() {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was unset, so the destructor unsets it instead of leaving an empty zone.
    std::optional<std::string> old_;
};

// One pinned local moment and what each helper must derive from it.
struct Day {
    const char* now;  // local, Korean time
    const char* today;
    const char* year_start;
    const char* month_start;
    const char* stamp;
    // "KST-9" is nine hours ahead of UTC, so 2026-01-01 08:59:59 local is still 2025-12-31
    // 23:59:59 in UTC.
    const char* utc;  // the engine's CURRENT_TIMESTAMP of the same moment
};

// The rows cover a year end crossed only in UTC, and a leap day.
const Day kDays[] = {
    {"2025-12-31 10:00:00", "2025-12-31", "2025-01-01", "2025-12-01", "20251231_100000", "2025-12-31 01:00:00"},
    {"2026-01-01 08:59:59", "2026-01-01", "2026-01-01", "2026-01-01", "20260101_085959", "2025-12-31 23:59:59"},
    {"2024-02-29 23:30:00", "2024-02-29", "2024-01-01", "2024-02-01", "20240229_233000", "2024-02-29 14:30:00"},
};

class ClockTest : public AppFixture {};

TEST_F(ClockTest, PinnedDaysDriveTheDayHelpersStampsAndTheEnginesNow) {
    // Pins the zone so the expected UTC values hold on any machine.
    ZonePin zone("KST-9");
    for (const Day& d : kDays) {
        SCOPED_TRACE(d.now);
        ClockPin pin{d.now};
        EXPECT_EQ(today_s(), d.today);
        EXPECT_EQ(start_year(), d.year_start);
        EXPECT_EQ(month_start(), d.month_start);
        EXPECT_EQ(local_stamp(), d.stamp);
        ASSERT_TRUE(
            db().exec("INSERT INTO members(member_code, name) VALUES ('" + std::string(d.stamp) + "', 'x')").ok());
        // The row's created_date, like datetime('now'), must be the pinned moment in UTC, not the
        // real time.
        EXPECT_EQ(db().one_text("SELECT created_date FROM members WHERE member_code=?", {std::string(d.stamp)}).value(),
                  d.utc);
        EXPECT_EQ(db().one_text("SELECT datetime('now')").value(), d.utc);
        json saved = ok("POST", "/api/backup/save");
        EXPECT_EQ(saved["filename"], "backup_" + std::string(d.stamp) + ".db");
        // d.now + 11 skips the "YYYY-MM-DD " prefix and leaves only the time of day.
        EXPECT_EQ(ok("GET", "/api/backup/info")["last_modified"], std::string(d.today) + "T" + (d.now + 11) + "+09:00");
    }
}

TEST(ClockPinTest, ReadsOnlyRealLocalTimes) {
    EXPECT_TRUE(parse_local("2024-02-29 00:00:00"));
    EXPECT_TRUE(parse_local("2025-12-31 23:59:59"));
    for (const char* bad : {"2025-02-29 10:00:00", "2025-12-31", "2025-12-31T10:00:00", "2025-13-01 00:00:00",
                            "2025-12-31 24:00:00", "2025-12-31 10:60:00", " 2025-12-31 10:00:00", "", "now"})
        EXPECT_FALSE(parse_local(bad)) << bad;
}

// Pins nest: when the inner pin ends, the outer pin's day comes back.
TEST(ClockPinTest, EnvironmentPinsTheRunAndALaterPinStillHolds) {
    ClockPin outer{"2024-02-29 10:00:00"};
    {
        ClockPin inner{"2025-12-31 23:00:00"};
        EXPECT_EQ(today_s(), "2025-12-31");
    }
    EXPECT_EQ(today_s(), "2024-02-29");
    struct Case {
        const char* value;
        const char* error;  // none: the clock starts at the value
    };
    const Case cases[] = {
        {"2026-01-01 10:00:00", nullptr},
        {"2026-01-01", "SELVANE_NOW must be a local time \"YYYY-MM-DD HH:MM:SS\", not \"2026-01-01\""},
        {"2023-02-29 10:00:00",
         "SELVANE_NOW must be a local time \"YYYY-MM-DD HH:MM:SS\", not \"2023-02-29 10:00:00\""},
    };
    for (const Case& c : cases) {
        ClockPin keep{"2024-02-29 10:00:00"};  // gives the clock back after the run's pin
        // The value takes effect only through pin_clock_from_env. Unsetting it straight away keeps
        // it out of later tests.
        setenv(kClockEnv, c.value, 1);
        Status st = pin_clock_from_env();
        unsetenv(kClockEnv);
        // A refused value must leave the clock on the day it had before.
        if (c.error) {
            EXPECT_EQ(st.ok() ? "" : st.text(), c.error);
            EXPECT_EQ(today_s(), "2024-02-29");
        } else {
            EXPECT_TRUE(st.ok());
            EXPECT_EQ(today_s(), "2026-01-01");
        }
    }
    EXPECT_EQ(today_s(), "2024-02-29");
}

TEST(ClockBridgeTest, BridgeRunsOnThePinnedDayAndRefusesAnUnreadablePin) {
    fs::path root = make_temp_dir("clock-bridge");
    const std::string count = request_line("GET", "/api/donations/count");
    // A fresh root has no donations, so the count is 0. The range runs from the pinned year's
    // start to the pinned day.
    BridgeRun pinned = run_bridge(root, count, 0, {{kClockEnv, "2024-02-29 10:00:00"}});
    ASSERT_EQ(pinned.replies.size(), 1u);
    EXPECT_EQ(pinned.replies[0]["value"]["data"],
              json({{"count", 0}, {"start_date", "2024-01-01"}, {"end_date", "2024-02-29"}}));
    BridgeRun refused = run_bridge(root, count, 0, {{kClockEnv, "yesterday"}});
    // An unreadable pin stops the bridge with exit status 1 before it answers anything.
    EXPECT_TRUE(WIFEXITED(refused.status) && WEXITSTATUS(refused.status) == 1);
    EXPECT_TRUE(refused.replies.empty());
    fs::remove_all(root);
}

}  // namespace
}  // namespace selvane::testing
