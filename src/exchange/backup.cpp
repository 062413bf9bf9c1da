// Backup information, manual backups and the download of the whole database.
#include "exchange/backup.h"

#include <cmath>
#include <ctime>

#include "exchange/snapshot.h"
#include "store/clock.h"
#include "store/errors.h"
#include "store/os_files.h"

namespace selvane {

std::string rfc3339_now() {
    const Instant ts = clock_now();
    std::tm lt = local_time(ts);
    char date[32];
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &lt);
    std::string out = date;
    long ns = ts.nanos;
    char frac[48] = "";
    if (ns % 1000000 == 0) {
        if (ns) snprintf(frac, sizeof frac, ".%03ld", ns / 1000000);
    } else if (ns % 1000 == 0) {
        snprintf(frac, sizeof frac, ".%06ld", ns / 1000);
    } else {
        snprintf(frac, sizeof frac, ".%09ld", ns);
    }
    out += frac;
    long off = lt.tm_gmtoff;
    char sign = off < 0 ? '-' : '+';
    if (off < 0) off = -off;
    char zone[48];
    snprintf(zone, sizeof zone, "%c%02ld:%02ld", sign, off / 3600, (off % 3600) / 60);
    return out + zone;
}

namespace {

Result<int64_t> file_size_of(const fs::path& path) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) return os_error(ec);
    return int64_t(size);
}

Result<Reply> backup_info(Ctx& c) {
    // The size of the books with the pages still waiting in the write-ahead log,
    // which is what the file measures once they are checkpointed; of books
    // that could not be opened, the file's size.
    const double size = double(c.app.db ? TRY(c.db().file_size()) : TRY(file_size_of(c.app.db_path)));
    double size_mb = std::round(double(size) / double(1 << 20) * 100.0) / 100.0;
    fs::path dir = TRY(backup_dir(c.root()));
    return Reply(json{{"backup_directory", dir.string()},
                      {"file_path", c.app.db_path.string()},
                      {"last_modified", rfc3339_now()},
                      {"size_mb", size_mb}});
}

Result<Reply> backup_save(Ctx& c) {
    fs::path dir = TRY(backup_dir(c.root()));
    auto committed = TRY(committed_books(c.app.db_path));
    // A second manual backup within the same second replaces the first; a
    // copy that fails the check is never answered as saved.
    fs::path saved =
        TRY(snapshot_to(*committed, dir, kBackupPrefix + local_stamp(), OnExisting::Replace, CopyCheck::sound));
    return Reply(json{{"backup_directory", dir.string()},
                      {"filename", saved.filename().string()},
                      {"saved_path", saved.string()},
                      {"success", true}});
}

Result<Reply> backup_download(Ctx& c) {
    auto committed = TRY(committed_books(c.app.db_path));
    fs::path tmp = scratch_path(c.root(), kDownloadScratch);
    TRY_S(copy_database(*committed, tmp));
    auto bytes = read_file(tmp);
    remove_db_files(tmp);
    return bin(TRY(std::move(bytes)), "application/octet-stream");
}

}  // namespace

void bind_backup_routes(RouteBinder& r) {
    r.on("GET /api/backup/info", backup_info);
    r.on("POST /api/backup/save", backup_save);
    r.on("GET /api/backup/download", backup_download);
}

}  // namespace selvane
