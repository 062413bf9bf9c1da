// selvane-bridge: the program's commands without a window, for scripts, tests
// and benchmarks. One JSON request per line on standard input, one JSON reply
// per line on standard output; or, with --http, the UI and the commands over
// loopback HTTP for browser tests.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "main/app.h"
#include "main/bridge.h"
#include "main/commands.h"
#include "store/os_files.h"

using namespace selvane;

namespace {

int usage() {
    std::cerr << "usage: selvane-bridge --root DIR [--http 127.0.0.1:PORT]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root, http;
    for (int k = 1; k < argc; ++k) {
        std::string a = argv[k];
        if (a == "--root" && k + 1 < argc) root = argv[++k];
        else if (a == "--http" && k + 1 < argc) http = argv[++k];
        else return usage();
    }
    if (root.empty()) return usage();

    arm_faults_from_env();
    auto app = setup_app(data_root_in(root));
    if (!app.ok()) {
        std::cerr << "selvane-bridge: start-up failed: " << app.text() << "\n";
        return 1;
    }
    HeadlessDesktop desktop;
    app.value()->desktop = &desktop;
    if (!http.empty()) return serve_http(*app.value(), http);

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        std::cout << run_json_line(*app.value(), line) << "\n" << std::flush;
    }
    return 0;
}
