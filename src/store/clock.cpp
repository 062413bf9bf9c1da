/*
 * Keeps one process-wide clock behind a mutex: clock_now gives the system's real time unless g_pin
 * is active, and then gives the pinned moment, either held still (ClockPin) or moved on by
 * steady-clock time since pinning (pin_clock_from_env). local_time, local_now, local_stamp and
 * julian_ms_now all read clock_now, so a pin moves every one of them together. parse_local reads
 * the text that both kinds of pin take and accepts only a moment that exists on the local
 * calendar. ClockPin saves the pin it replaces and puts it back when it is destroyed.
 */
#include "store/clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace selvane {

namespace {

// The pinned moment and whether the clock runs on from it.
struct Pin {
    // False means clock_now ignores the other fields and reads the real time.
    bool active = false;
    Instant at;
    // True moves the pinned moment on by the steady-clock time passed since `since`; false holds
    // it at `at`.
    bool runs = false;
    std::chrono::steady_clock::time_point since;
};

// Guards g_pin: every read and write of the pin takes this lock.
std::mutex g_mutex;
Pin g_pin;

Instant real_now() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return {int64_t(ts.tv_sec), ts.tv_nsec};
}

bool digits(std::string_view t, size_t from, size_t n, int& out) {
    out = 0;
    // Nothing here checks bounds: parse_local calls it only after confirming that the text is 19
    // bytes long.
    for (size_t k = from; k < from + n; ++k) {
        if (t[k] < '0' || t[k] > '9') return false;
        out = out * 10 + (t[k] - '0');
    }
    return true;
}

}  // namespace

Instant clock_now() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_pin.active) return real_now();
    if (!g_pin.runs) return g_pin.at;
    // Elapsed time comes from the steady clock, so changing the system clock does not move a
    // running pin.
    auto passed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - g_pin.since);
    int64_t ns = int64_t(g_pin.at.nanos) + passed.count();
    // Nanoseconds carry into seconds: at.nanos 900,000,000 plus 300,000,000 passed gives one more
    // second and 200,000,000 ns.
    return {g_pin.at.seconds + ns / 1000000000, long(ns % 1000000000)};
}

std::tm local_time(const Instant& at) {
    time_t t = time_t(at.seconds);
    std::tm lt{};
    localtime_r(&t, &lt);
    return lt;
}

std::string local_now(const char* format) {
    std::tm lt = local_time(clock_now());
    char buf[64];
    // strftime returns 0 when the result does not fit the 64 bytes, and then the string is empty.
    size_t n = strftime(buf, sizeof buf, format, &lt);
    return std::string(buf, n);
}

std::string local_stamp() { return local_now("%Y%m%d_%H%M%S"); }

int64_t julian_ms_now() {
    // The epoch is Julian day 2,440,587.5; writing it as 24405875 × 8,640,000 instead of 2440587.5
    // × 86,400,000 keeps the arithmetic in integers.
    constexpr int64_t kUnixEpoch = int64_t(24405875) * 8640000;  // 1970-01-01 00:00 UTC
    Instant t = clock_now();
    // Integer division drops the nanoseconds below one millisecond.
    return kUnixEpoch + t.seconds * 1000 + t.nanos / 1000000;
}

std::optional<Instant> parse_local(std::string_view text) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    int y, mo, d, h, mi, s;
    if (!digits(text, 0, 4, y) || !digits(text, 5, 2, mo) || !digits(text, 8, 2, d) || !digits(text, 11, 2, h) ||
        !digits(text, 14, 2, mi) || !digits(text, 17, 2, s))
        return std::nullopt;
    std::tm want{};
    want.tm_year = y - 1900;
    want.tm_mon = mo - 1;
    want.tm_mday = d;
    want.tm_hour = h;
    want.tm_min = mi;
    want.tm_sec = s;
    // -1 lets mktime decide whether daylight saving time applies to the fields.
    want.tm_isdst = -1;
    std::tm probe = want;
    time_t t = mktime(&probe);
    if (t == time_t(-1)) return std::nullopt;
    // mktime carries an impossible day or hour over; only a text that reads
    // back the same names a real moment.
    std::tm back = local_time({int64_t(t), 0});
    // "2023-02-30 10:00:00" comes back as 2 March and is refused here, and a local time that a
    // daylight-saving change skips fails in the same way.
    if (back.tm_year != want.tm_year || back.tm_mon != want.tm_mon || back.tm_mday != want.tm_mday ||
        back.tm_hour != want.tm_hour || back.tm_min != want.tm_min || back.tm_sec != want.tm_sec)
        return std::nullopt;
    return Instant{int64_t(t), 0};
}

Status pin_clock_from_env() {
    const char* v = std::getenv(kClockEnv);
    if (!v) return {};
    auto at = parse_local(v);
    if (!at) return fail(std::string(kClockEnv) + " must be a local time \"YYYY-MM-DD HH:MM:SS\", not \"" + v + "\"");
    std::lock_guard<std::mutex> lock(g_mutex);
    // Unlike ClockPin, this pin runs on from the parsed moment, counted on the steady clock from
    // now.
    g_pin = Pin{true, *at, true, std::chrono::steady_clock::now()};
    return {};
}

bool retry_within(std::chrono::milliseconds bound, const std::function<bool()>& attempt) {
    const auto until = std::chrono::steady_clock::now() + bound;
    // Rests start at 1 ms and double up to 50 ms, and never last past the bound; attempt runs at
    // least once, even with a zero bound, and once more after the last rest.
    auto rest = std::chrono::milliseconds(1);
    for (;;) {
        if (attempt()) return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= until) return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(rest, until - now));
        rest = std::min(rest * 2, std::chrono::milliseconds(50));
    }
}

struct ClockPin::Saved {
    Pin pin;
};

ClockPin::ClockPin(std::string_view local) {
    auto at = parse_local(local);
    if (!at) {
        std::fprintf(stderr, "ClockPin: not a local time \"YYYY-MM-DD HH:MM:SS\": %.*s\n", int(local.size()),
                     local.data());
        std::abort();
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    // The whole previous pin is saved for the destructor, so pins nested in one scope unwind
    // correctly when they are destroyed in reverse order.
    saved_ = std::make_unique<Saved>(Saved{g_pin});
    // A ClockPin holds the clock still; `since` is unused while runs is false.
    g_pin = Pin{true, *at, false, {}};
}

ClockPin::~ClockPin() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_pin = saved_->pin;
}

}  // namespace selvane
