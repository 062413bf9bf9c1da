// Every name of a file the program keeps in or beside its data root: the
// books and their engine side files, the template, the scratch files of
// writes in progress, backups, safety copies and uploads.
#pragma once

namespace selvane {

// The folders under the data root, and the subfolder that holds the data
// root instead when it carries the books.
inline constexpr char kBackupsFolder[] = "backups";
inline constexpr char kExportsFolder[] = "exports";  // saved workbooks when there is no downloads folder
inline constexpr char kPhotosFolder[] = "photos";
inline constexpr char kSealsFolder[] = "seals";
inline constexpr char kUpFolder[] = "_up_";

// The books and the template file that start-up deletes.
inline constexpr char kDbFileName[] = "enhanced_parish_ledger.db";
inline constexpr char kTemplateFileName[] = "enhanced_parish_ledger_template.db";

// The database engine's side files: the database path with these appended.
inline constexpr char kWalSuffix[] = "-wal";
inline constexpr char kShmSuffix[] = "-shm";
inline constexpr char kJournalSuffix[] = "-journal";
inline constexpr const char* kSideSuffixes[3] = {kWalSuffix, kShmSuffix, kJournalSuffix};

// Scratch files are ".<tag>-<process id>-<serial>" (scratch_path); the tags:
inline constexpr char kSnapshotScratch[] = "snapshot";  // a backup or safety copy being written
inline constexpr char kDownloadScratch[] = "download";  // the copy a download reads
inline constexpr char kPartScratch[] = "part";          // a file written to replace another
inline constexpr char kRestoreScratch[] = "restore";    // books being built from an upload

// Backups: "backup_<time stamp>.db"; safety copies: the prefix, the time stamp, ".db".
inline constexpr char kBackupPrefix[] = "backup_";
inline constexpr char kBeforeRestorePrefix[] = "backup_before_restore_";
inline constexpr char kBeforeResetPrefix[] = "backup_before_reset_";
inline constexpr char kBeforeImportPrefix[] = "backup_before_v31_import_";

// Uploaded databases, written into the data root and removed afterwards.
inline constexpr char kRestoreUpload[] = "uploaded_restore.db";
inline constexpr char kImportUpload[] = "uploaded_v31_src.db";

// The page's records of its series of writes that have not ended (a
// workbook's rows being imported), kept while one runs or after one was cut.
inline constexpr char kWriteSeriesFile[] = "write_series.json";

// The private temporary folder in which a chosen file and its log are read
// (under the system's temporary folder), and the two copies made there.
inline constexpr char kReadFolderPattern[] = "selvane-read-XXXXXX";
inline constexpr char kChosenCopy[] = "chosen.db";
inline constexpr char kChosenSnapshot[] = "snapshot.db";

}  // namespace selvane
