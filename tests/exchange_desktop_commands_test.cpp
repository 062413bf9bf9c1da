/*
 * Tests the desktop-facing commands by putting a recording FakeDesktop in place of the app's
 * desktop. The commands covered read a chosen file as base64, show a folder, ask for a restore
 * file, and keep per-screen write-series records. The fake stores each folder it is asked to open.
 * It holds the file dialog's completion callback in pending, so a test decides when and how the
 * dialog answers by calling it. read_file_as_base64 is expected to read only a path chosen in the
 * current run, either by the fixture's choose or by an answered pick_restore_file; reopen starts a
 * new run. Free-standing tests start the file-manager opener with stub programs on PATH and drive
 * the standalone bridge program with a file of JSON command lines.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/exchange_support.h"
#include "platform/desktop.h"
#include "store/base64.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

// Records what the commands ask of the desktop.
class FakeDesktop : public Desktop {
public:
    // Records the directory instead of opening anything and always reports success, so a test
    // reads the list to see whether a command reached the desktop at all.
    Status open_folder(const fs::path& dir) override {
        opened.push_back(dir);
        return {};
    }
    // Stores the dialog's settings and its completion callback without calling it, so the command
    // stays unresolved until a test calls pending with a path or with std::nullopt as a cancel. A
    // later call replaces both.
    void pick_file(const FilePick& p, std::function<void(std::optional<std::string>)> done) override {
        pick = p;
        pending = std::move(done);
    }
    std::vector<fs::path> opened;
    // Empty until the first pick_file, which lets a test assert that the dialog was asked for.
    std::optional<FilePick> pick;
    std::function<void(std::optional<std::string>)> pending;
};

class DesktopCommandsTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The app gets the fake's address, not ownership. The fake is a member of the fixture, so
        // it lives through each test body and every desktop call in a test lands in it.
        app_->desktop = &desktop_;
    }
    FakeDesktop desktop_;
};

TEST_F(DesktopCommandsTest, ReadFileAsBase64) {
    // The explicit length 8 keeps the leading NUL byte, where a C-string constructor would stop,
    // so the round trip covers binary content.
    spit(root_ / "books.db", std::string("\0\1binary", 8));
    choose(root_ / "books.db");
    auto r = command("read_file_as_base64", {{"path", (root_ / "books.db").string()}});
    ASSERT_TRUE(r.ok()) << r.text();
    // The answer is a two-element JSON array: the file's name alone, without its folders, then its
    // whole content in base64.
    EXPECT_EQ(json::parse(r.value()), json::array({"books.db", base64_encode(std::string("\0\1binary", 8))}));

    // A name that is not valid text is reported as "backup.db".
    fs::path odd = root_ / std::string("\xff\xfe.db");
    spit(odd, "x");
    choose(odd);
    r = command("read_file_as_base64", {{"path", odd.string()}});
    ASSERT_TRUE(r.ok()) << r.text();
    EXPECT_EQ(json::parse(r.value())[0], "backup.db");
}

// Only a file that the restore's file dialog returned in this run is read:
// any other path, the books' own file among them, is refused unread.
TEST_F(DesktopCommandsTest, ReadFileAsBase64ReadsOnlyWhatTheDialogReturned) {
    // The live database in the data root, which the fixture's app has open; it is refused although
    // it exists.
    const fs::path books = root_ / "enhanced_parish_ledger.db";
    const fs::path chosen = root_ / "backups" / "chosen.db";
    fs::create_directories(chosen.parent_path());
    spit(chosen, "chosen bytes");
    // A link that resolves to the chosen file, to show that reaching the same bytes by another
    // spelling is not enough.
    fs::create_symlink(chosen, root_ / "link.db");
    // The dialog is cancelled once, then answers the chosen file.
    ASSERT_TRUE(run_command(*app_, "pick_restore_file", {{"defaultDir", root_.string()}}, [](auto) {}));
    // Calling the held callback completes the first command as a cancel; the cancel must leave
    // nothing chosen.
    desktop_.pending(std::nullopt);
    ASSERT_TRUE(run_command(*app_, "pick_restore_file", {{"defaultDir", root_.string()}}, [](auto) {}));
    // The second dialog answers with this exact string, which becomes the only path the command
    // may read.
    desktop_.pending(chosen.string());

    struct Case {
        std::string path;
        bool read;
    };
    // Only the returned string read byte for byte succeeds. The books, a dot segment, a link, a
    // missing file, the empty string and the path with a trailing NUL each get the same
    // kNotAChosenFile refusal, not a file-system error.
    const Case cases[] = {
        {chosen.string(), true},
        {books.string(), false},                                    // the books themselves
        {(root_ / "backups" / "." / "chosen.db").string(), false},  // the same file, not the path returned
        {(root_ / "link.db").string(), false},                      // a link to it
        {(root_ / "backups" / "missing.db").string(), false},       // refused before the file system is asked
        {"", false},
        {chosen.string() + std::string(1, '\0'), false},
    };
    for (const Case& c : cases) {
        auto r = command("read_file_as_base64", {{"path", c.path}});
        if (c.read) {
            ASSERT_TRUE(r.ok()) << c.path << ": " << r.text();
            // The reported name is the last component of the chosen path, chosen.db, not the
            // link's or the books' name.
            EXPECT_EQ(json::parse(r.value()), json::array({"chosen.db", base64_encode("chosen bytes")}));
        } else {
            ASSERT_FALSE(r.ok()) << c.path;
            EXPECT_EQ(r.text(), kNotAChosenFile) << c.path;
        }
    }
    // A choice lasts for the run only: the next start reads nothing it did not choose.
    reopen();
    auto r = command("read_file_as_base64", {{"path", chosen.string()}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.text(), kNotAChosenFile);
}

// Each path is marked chosen first so the command reaches the file system; the expected texts are
// the operating system's messages with their error numbers.
TEST_F(DesktopCommandsTest, ReadFileAsBase64ReadsOnlyRegularFiles) {
    // The pipe never gets a writer, so a plain blocking open for reading would wait for ever; its
    // expected refusal shows the command rejects it without waiting.
    ASSERT_EQ(mkfifo((root_ / "pipe").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        std::string error;
    };
    const Case cases[] = {
        {root_ / "missing.db", "No such file or directory (os error 2)"},
        {root_, "Is a directory (os error 21)"},
        {root_ / "pipe", "Invalid argument (os error 22)"},  // must not hang waiting for a writer
    };
    for (const Case& c : cases) {
        choose(c.path);
        auto r = command("read_file_as_base64", {{"path", c.path.string()}});
        ASSERT_FALSE(r.ok()) << c.path;
        EXPECT_EQ(r.text(), c.error) << c.path;
    }
}

// A missing path, a regular file and the empty path never reach the desktop, yet each still
// answers null rather than an error, so the caller sees no failure.
TEST_F(DesktopCommandsTest, OpenFolderShowsOnlyExistingFolders) {
    spit(root_ / "file.txt", "x");
    for (const fs::path& p : {root_ / "backups-missing", root_ / "file.txt", fs::path()}) {
        auto r = command("open_folder", {{"path", p.string()}});
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value(), "null");
    }
    EXPECT_TRUE(desktop_.opened.empty());
    auto r = command("open_folder", {{"path", root_.string()}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), "null");
    // Only the existing folder is passed on, exactly once and as given.
    EXPECT_EQ(desktop_.opened, std::vector<fs::path>{root_});
}

// Runs twice, once answering a path with non-ASCII characters and once cancelling, to show the
// result carries the string unchanged or null.
TEST_F(DesktopCommandsTest, PickRestoreFileAsksForADatabaseAndResolvesLater) {
    for (std::optional<std::string> chosen :
         {std::optional<std::string>("/home/u/백업.db"), std::optional<std::string>()}) {
        // Stays empty until the completion callback runs, which shows the command answers later
        // rather than when it is started.
        std::optional<Result<std::string>> result;
        // run_command's return value says whether the command name is known; the command's own
        // result comes through the callback.
        bool known = run_command(*app_, "pick_restore_file", {{"defaultDir", (root_ / "backups").string()}},
                                 [&](Result<std::string> r) { result = std::move(r); });
        ASSERT_TRUE(known);
        ASSERT_TRUE(desktop_.pick);
        EXPECT_FALSE(result) << "resolved before the dialog closed";
        EXPECT_EQ(desktop_.pick->title, "복원할 백업 파일을 선택하세요");
        EXPECT_EQ(desktop_.pick->filter_name, "SQLite DB");
        EXPECT_EQ(desktop_.pick->extensions, (std::vector<std::string>{"db", "sqlite", "sqlite3"}));
        EXPECT_EQ(desktop_.pick->start_dir, root_ / "backups");
        // The request lock is free while the dialog is open.
        EXPECT_TRUE(call("GET", "/api/backup/info").ok());
        // Answering the dialog is what resolves the command; the callback runs inside this call.
        desktop_.pending(chosen);
        ASSERT_TRUE(result && result->ok());
        EXPECT_EQ(json::parse(result->value()), chosen ? json(*chosen) : json(nullptr));
    }
    // An empty argument object, lacking defaultDir, makes the command fail.
    EXPECT_FALSE(command("pick_restore_file", json::object()).ok());
}

// Waits (bounded) until a file appears; the opener runs on its own.
std::string wait_for(const fs::path& p) {
    // Polls at most 500 times at 10 ms, about five seconds, for the file to appear; the stub
    // writes a temporary name and renames it, so the file appears whole, and the extra 20 ms is a
    // margin after that.
    for (int k = 0; k < 500 && !fs::exists(p); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return slurp(p);
}

// Our own children that are zombies.
int zombie_children() {
    int n = 0;
    // Walks every entry under /proc and counts processes whose parent is this process and whose
    // state letter is Z.
    for (auto& e : fs::directory_iterator("/proc")) {
        std::string stat = slurp(e.path() / "stat");
        // The command name in stat sits in parentheses and may itself hold spaces or ')', so the
        // state and parent pid are parsed after the last ')'.
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid() && state == 'Z') ++n;
    }
    return n;
}

// Each opener is a shell stub placed alone on PATH that writes its arguments one per line. The
// folder name holds a semicolon and $HOME, which a shell would split or expand, so the log shows
// whether the name arrived as one untouched argument.
TEST(FileManagerTest, StartsTheOpenerWithoutAShellAndReapsIt) {
    fs::path bin = make_temp_dir("opener");
    fs::path log = bin / "args.txt";
    fs::path folder = bin / "a folder; rm -rf $HOME";
    fs::create_directories(folder);
    struct Case {
        const char* program;
        std::string expected;
    };
    const Case cases[] = {
        {"xdg-open", folder.string() + "\n"},
        {"gio", "open\n" + folder.string() + "\n"},  // used when xdg-open is not there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        fs::remove_all(bin / "path");
        fs::create_directories(bin / "path");
        fs::remove(log);
        // The stub writes its log to a .tmp name and moves it into place, so wait_for never reads
        // a half-written log.
        spit(bin / "path" / c.program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                           log.string() + ".tmp\"\n/bin/mv \"" + log.string() + ".tmp\" \"" +
                                           log.string() + "\"\n");
        // owner_all includes the execute bit the stub needs in order to run.
        fs::permissions(bin / "path" / c.program, fs::perms::owner_all);
        // PATH holds only the stub's folder, so no other opener can be found.
        EnvGuard path("PATH", (bin / "path").string());
        Status st = open_in_file_manager(folder);
        ASSERT_TRUE(st.ok()) << st.text();
        EXPECT_EQ(wait_for(log), c.expected);
        // The opener is not waited for by the caller, so its exit is reaped afterwards; this polls
        // up to about two seconds for no zombie child of this process to remain.
        for (int k = 0; k < 200 && zombie_children() > 0; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(zombie_children(), 0);
    }
    {
        // A PATH folder that does not exist offers neither program, and the opener must report
        // failure.
        EnvGuard path("PATH", (bin / "empty").string());
        EXPECT_FALSE(open_in_file_manager(folder).ok());
    }
    fs::remove_all(bin);
}

// Runs the bridge executable on a file of JSON lines, one command each, and expects one JSON
// answer line per command, in the same order.
TEST(ExchangeBridgeTest, ExchangeRoutesAndCommandsAnswerThroughTheBridge) {
    fs::path dir = make_temp_dir("bridge");
    fs::path root = dir / "root";
    auto line = [](json cmd) { return cmd.dump() + "\n"; };
    // Wraps an HTTP-style request as an api_request command, adding files only when an upload is
    // given.
    auto req = [&](const char* method, const char* path, json files = nullptr) {
        json r = {{"method", method}, {"path", path}};
        if (!files.is_null()) r["files"] = files;
        return line({{"cmd", "api_request"}, {"args", {{"request", r}}}});
    };
    // Seven commands: dummy data, a save, a restore of garbage, a reset, a folder that is missing,
    // a restore dialog and a read of the input file itself.
    spit(dir / "in.jsonl",
         req("POST", "/api/settings/generate-dummy-data") + req("POST", "/api/backup/save") +
             req("POST", "/api/backup/restore", upload("garbage garbage garbage")) +
             req("POST", "/api/backup/reset-clean") +
             line({{"cmd", "open_folder"}, {"args", {{"path", (dir / "missing").string()}}}}) +
             line({{"cmd", "pick_restore_file"}, {"args", {{"defaultDir", dir.string()}}}}) +
             line({{"cmd", "read_file_as_base64"}, {"args", {{"path", (dir / "in.jsonl").string()}}}}));
    // The temporary paths are single-quoted so the shell does not split them.
    std::string cmd = std::string(SELVANE_BRIDGE) + " --root '" + root.string() + "' < '" +
                      (dir / "in.jsonl").string() + "' > '" + (dir / "out.jsonl").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::vector<json> out;
    std::istringstream lines(slurp(dir / "out.jsonl"));
    for (std::string l; std::getline(lines, l);) out.push_back(json::parse(l));
    // A failed command still yields its own line, with ok false and the error text, so the count
    // stays seven.
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0]["value"]["data"]["message"], "Dummy data created");
    EXPECT_EQ(out[1]["value"]["data"]["success"], true);
    EXPECT_EQ(out[2],
              (json{{"ok", false},
                    {"error", "The uploaded file is damaged or is not this program's books: file is not a database"}}));
    // The reset that follows the dummy data leaves no members.
    EXPECT_EQ(out[3]["value"]["data"]["after_counts"]["members"], 0);
    EXPECT_EQ(out[4], (json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(out[5], (json{{"ok", true}, {"value", nullptr}}));  // the headless desktop cancels
    // Nothing was chosen, so nothing is read, not even a file that is there.
    EXPECT_EQ(out[6], (json{{"ok", false}, {"error", kNotAChosenFile}}));
    fs::remove_all(dir);
}

}  // namespace
// The page's records of its series of writes: kept per screen across a
// restart, forgotten one by one, and the file gone with the last of them.
TEST_F(DesktopCommandsTest, WriteSeriesRecordsOutlastARestartAndGoWithTheLast) {
    // The records are kept in this file in the data root, which the test later removes by
    // forgetting and then overwrites by hand.
    const fs::path file = root_ / "write_series.json";
    // Records are JSON objects that the command stores as given; their fields only give it
    // something to compare.
    const json cut = {{"total", 60}, {"stored", 5}, {"next", "7행"}, {"sent", true}};
    const json budget = {{"total", 3}, {"stored", 0}, {"next", "1행"}, {"sent", false}};
    ASSERT_TRUE(command("keep_write_series", {{"screen", "donations"}, {"record", cut}}).ok());
    ASSERT_TRUE(command("keep_write_series", {{"screen", "budget"}, {"record", budget}}).ok());
    reopen();
    auto kept = command("write_series", json::object());
    ASSERT_TRUE(kept.ok()) << kept.text();
    // After reopen both screens come back in one object keyed by screen name.
    EXPECT_EQ(json::parse(kept.value()), json({{"budget", budget}, {"donations", cut}}));

    struct Case {
        json args;
        const char* error;  // nullptr: kept
    };
    // Each error is matched as a substring, since the returned text may carry more. A missing
    // screen, a string record and an array record are each refused, and the check after the loop
    // shows none of them changed what was kept.
    const Case refused[] = {
        {{{"record", cut}}, "invalid args `screen` for command `keep_write_series`"},
        {{{"screen", "donations"}, {"record", "7행"}}, "keep_write_series: record must be an object or null"},
        {{{"screen", "donations"}, {"record", json::array()}}, "keep_write_series: record must be an object or null"},
    };
    for (const Case& c : refused) {
        auto r = command("keep_write_series", c.args);
        ASSERT_FALSE(r.ok()) << c.args.dump();
        EXPECT_NE(r.text().find(c.error), std::string::npos) << r.text();
    }
    EXPECT_EQ(json::parse(command("write_series", json::object()).value()),
              json({{"budget", budget}, {"donations", cut}}));

    // A null record forgets only that screen's entry.
    ASSERT_TRUE(command("keep_write_series", {{"screen", "donations"}, {"record", nullptr}}).ok());
    EXPECT_EQ(json::parse(command("write_series", json::object()).value()), json({{"budget", budget}}));
    // Leaving record out counts as null too; forgetting the last screen removes the file itself.
    ASSERT_TRUE(command("keep_write_series", {{"screen", "budget"}}).ok());
    EXPECT_EQ(command("write_series", json::object()).value(), "{}");
    EXPECT_FALSE(fs::exists(file));

    // A file that is no record is read as none and replaced by the next one kept.
    spit(file, "not json");
    EXPECT_EQ(command("write_series", json::object()).value(), "{}");
    ASSERT_TRUE(command("keep_write_series", {{"screen", "members"}, {"record", cut}}).ok());
    EXPECT_EQ(json::parse(command("write_series", json::object()).value()), json({{"members", cut}}));
}

}  // namespace selvane::testing
