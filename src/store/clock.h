// The program's one clock: the local day and time behind default periods,
// receipts' years, time stamps in file names, and the moment the database
// engine takes as "now". A run or a test can pin it to a chosen moment.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/status.h"

namespace selvane {

// How long the program waits for a lock that another connection or another
// copy of the program holds before it gives up: the database engine's busy
// time.
constexpr std::chrono::milliseconds kBusyWait{5000};

// Calls `attempt` until it answers true or `bound` has passed, resting a few
// milliseconds between calls; false when the time ran out first. The bound is
// real elapsed time, which a pinned clock does not hold still.
bool retry_within(std::chrono::milliseconds bound, const std::function<bool()>& attempt);

// The environment variable that pins a whole run: a local time
// "YYYY-MM-DD HH:MM:SS"; the clock then starts at that moment and runs on.
constexpr char kClockEnv[] = "SELVANE_NOW";

// A moment: whole seconds since the Unix epoch and the nanoseconds past them.
struct Instant {
    int64_t seconds = 0;
    long nanos = 0;
};

// The moment now: the system's real time unless the clock is pinned.
Instant clock_now();
// The local calendar fields of a moment (with its offset from UTC in tm_gmtoff).
std::tm local_time(const Instant& at);
// The local time now in a strftime format.
std::string local_now(const char* format);
// The local date and time now as "%Y%m%d_%H%M%S": the time stamp that names
// backups, safety copies and second names of saved files.
std::string local_stamp();
// The moment now as the database engine counts it: milliseconds since noon
// of 24 November 4714 BC (the Julian day number times 86,400,000).
int64_t julian_ms_now();

// "YYYY-MM-DD HH:MM:SS" read as local time; none when the text has another
// shape or names no moment of the local calendar.
std::optional<Instant> parse_local(std::string_view text);

// Pins the clock from kClockEnv when it is set; a value that does not read
// is an error that names the variable and the expected shape.
Status pin_clock_from_env();

// Holds the clock still at one local moment for as long as it lives; the
// clock as it was comes back afterwards. A text that does not read aborts.
class ClockPin {
public:
    explicit ClockPin(std::string_view local);
    ~ClockPin();
    ClockPin(const ClockPin&) = delete;
    ClockPin& operator=(const ClockPin&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

}  // namespace selvane
