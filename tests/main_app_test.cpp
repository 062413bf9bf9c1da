// Start-up on a data root: where the root is, what is created, what is kept.
#include <sys/stat.h>

#include <fstream>

#include "support/app_support.h"

using namespace selvane;
using selvane::testing::make_temp_dir;
namespace fs = std::filesystem;

namespace {

// data_root_in moves the root into dir/_up_ only when _up_ holds a readable entry named
// enhanced_parish_ledger.db; an empty _up_ leaves dir as the root.
TEST(Startup, UpSubfolderIsTheRootOnlyWhenItHoldsTheDatabase) {
    fs::path dir = make_temp_dir("root");
    fs::create_directories(dir / "_up_");
    EXPECT_EQ(data_root_in(dir), dir);
    // The link points at a path that is never created, so following it finds nothing and the root
    // stays dir.
    fs::create_symlink(dir / "nowhere", dir / "_up_" / "enhanced_parish_ledger.db");
    EXPECT_EQ(data_root_in(dir), dir);  // a broken link cannot be read
    fs::remove(dir / "_up_" / "enhanced_parish_ledger.db");
    fs::create_directories(dir / "_up_" / "enhanced_parish_ledger.db");
    EXPECT_EQ(data_root_in(dir), dir / "_up_");  // any kind of entry counts
    fs::remove(dir / "_up_" / "enhanced_parish_ledger.db");
    std::ofstream(dir / "_up_" / "enhanced_parish_ledger.db");
    EXPECT_EQ(data_root_in(dir), dir / "_up_");
    fs::remove_all(dir);
}

// setup_app creates the missing nested parents itself, and after start-up the root holds exactly
// one entry, the database file.
TEST(Startup, FirstStartCreatesOnlyTheDatabase) {
    fs::path dir = make_temp_dir("first") / "nested" / "root";
    auto app = setup_app(dir);
    ASSERT_TRUE(app.ok()) << app.text();
    // Dropping the app before listing means only what is left on disk is seen.
    app.value().reset();
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"enhanced_parish_ledger.db"});
    // dir is two levels below the temp folder, so its grandparent is removed to clear everything
    // make_temp_dir made.
    fs::remove_all(dir.parent_path().parent_path());
}

// The first app is scoped so it is gone before the template file appears; the second start deletes
// the template but opens the existing database, shown by the member inserted earlier.
TEST(Startup, TemplateIsDeletedAndExistingDatabaseKept) {
    fs::path dir = make_temp_dir("keep");
    {
        auto app = setup_app(dir);
        ASSERT_TRUE(app.ok());
        ASSERT_TRUE(app.value()->db->exec("INSERT INTO members(member_code, name) VALUES ('M0001', 'kept')").ok());
    }
    std::ofstream(dir / "enhanced_parish_ledger_template.db") << "template";
    auto app = setup_app(dir);
    ASSERT_TRUE(app.ok());
    EXPECT_FALSE(fs::exists(dir / "enhanced_parish_ledger_template.db"));
    EXPECT_EQ(app.value()->db->one_text("SELECT name FROM members").value(), "kept");
    app.value().reset();
    fs::remove_all(dir);
}

// A directory with the database's name makes the open fail, and the error text ends with the full
// path of that entry.
TEST(Startup, FolderInPlaceOfTheDatabaseFailsToOpen) {
    fs::path dir = make_temp_dir("folder");
    fs::create_directories(dir / "enhanced_parish_ledger.db");
    auto app = setup_app(dir);
    ASSERT_FALSE(app.ok());
    EXPECT_EQ(app.text(), "unable to open database file: " + (dir / "enhanced_parish_ledger.db").string());
    fs::remove_all(dir);
}

// The root's parent is a regular file, so the root cannot be created, and the error is the
// operating system's own message with its error number.
TEST(Startup, UncreatableRootGivesTheSystemText) {
    fs::path dir = make_temp_dir("blocked");
    std::ofstream(dir / "file") << "x";
    auto app = setup_app(dir / "file" / "root");
    ASSERT_FALSE(app.ok());
    EXPECT_EQ(app.text(), "Not a directory (os error 20)");
    fs::remove_all(dir);
}

}  // namespace
