/*
 * Provides the POSIX side of the desktop functions: the executable's path, opening a folder in the
 * file manager, and finding the Downloads folder. open_in_file_manager makes the path absolute and
 * hands it to spawn_detached, trying xdg-open first and gio open only when that spawn fails.
 * downloads_dir prefers USERPROFILE, then the XDG user-dirs entry, then Downloads under the home
 * folder, returning only a folder that exists. home_dir and xdg_download_dir read the environment,
 * the passwd entry and a config file, and keep no state between calls.
 */
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "store/errors.h"

// Passed to posix_spawnp so the child inherits this process's environment.
extern char** environ;

namespace selvane {

namespace fs = std::filesystem;

Result<std::filesystem::path> executable_path() {
    char buf[PATH_MAX + 1];
    // readlink writes no terminating NUL, so the returned length n alone delimits the path.
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n < 0) return os_error(errno);
    return std::filesystem::path(std::string(buf, size_t(n)));
}

namespace {

// Starts a program found on PATH with the given arguments, without a shell,
// its standard streams on /dev/null (the bridge speaks on stdout) and in a
// session of its own. A thread reaps it so no zombie stays behind.
Status spawn_detached(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The child starts with nothing blocked and SIGPIPE and SIGCHLD at their default actions,
    // whatever dispositions this process has set for them.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#else
    flags |= POSIX_SPAWN_SETPGROUP;
#endif
    posix_spawnattr_setflags(&attr, flags);

    std::vector<char*> args;
    // The strings in argv must outlive the spawn call; the array ends with the null pointer
    // exec-style calls require.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawnp reports failure by its return value, not through errno.
    if (rc != 0) return os_error(rc);
    // The detached thread blocks in waitpid until the child exits, retrying when a signal
    // interrupts the wait.
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return {};
}

std::optional<fs::path> existing_dir(const fs::path& p) {
    std::error_code ec;
    if (!p.empty() && fs::is_directory(p, ec)) return p;
    return std::nullopt;
}

fs::path home_dir() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

// XDG_DOWNLOAD_DIR from user-dirs.dirs: a quoted "$HOME/..." or absolute path.
std::optional<fs::path> xdg_download_dir(const fs::path& home) {
    fs::path config;
    // Only an absolute XDG_CONFIG_HOME is used; an empty or relative one falls back to .config
    // under the home folder.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') config = x;
    else if (!home.empty()) config = home / ".config";
    else return std::nullopt;
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOWNLOAD_DIR=";
    while (std::getline(in, line)) {
        size_t p = line.find_first_not_of(" \t");
        if (p == std::string::npos || line.compare(p, key.size(), key) != 0) continue;
        std::string v = line.substr(p + key.size());
        if (v.size() < 2 || v.front() != '"') continue;
        size_t close = v.find('"', 1);
        if (close == std::string::npos) continue;
        std::string raw = v.substr(1, close - 1), out;
        for (size_t k = 0; k < raw.size(); ++k) {
            if (raw[k] == '\\' && k + 1 < raw.size()) ++k;
            out += raw[k];
        }
        fs::path dir;
        // "$HOME" counts only alone or followed by '/', so "$HOMEX/d" is skipped;
        // "$HOME/Downloads" becomes home / "Downloads".
        if (out.rfind("$HOME", 0) == 0 && (out.size() == 5 || out[5] == '/')) {
            if (home.empty()) continue;
            std::string rest = out.substr(5);
            while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
            if (rest.empty()) continue;  // the home folder itself means "not set"
            dir = home / rest;
        } else if (!out.empty() && out.front() == '/') {
            dir = out;
        } else {
            continue;
        }
        // The first usable XDG_DOWNLOAD_DIR line wins; later ones are not read.
        return dir;
    }
    return std::nullopt;
}

}  // namespace

Status open_in_file_manager(const std::filesystem::path& dir) {
    // An absolute path can never be taken for an option of the opener.
    std::error_code ec;
    fs::path abs = fs::absolute(dir, ec);
    if (ec) return os_error(ec);
    Status st = spawn_detached({"xdg-open", abs.string()});
    if (st.ok()) return st;
    // gio is tried only when xdg-open could not be started; a failure inside a started opener goes
    // unseen.
    return spawn_detached({"gio", "open", abs.string()});
}

std::optional<std::filesystem::path> downloads_dir() {
    // USERPROFILE, when set, names the user's folder as on Windows.
    if (const char* profile = std::getenv("USERPROFILE"); profile && *profile)
        return existing_dir(fs::path(profile) / "Downloads");
    fs::path home = home_dir();
    if (auto xdg = xdg_download_dir(home)) {
        // An XDG entry naming a folder that does not exist falls through to Downloads under the
        // home folder.
        if (auto d = existing_dir(*xdg)) return d;
    }
    if (home.empty()) return std::nullopt;
    return existing_dir(home / "Downloads");
}

}  // namespace selvane
