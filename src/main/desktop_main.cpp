// selvane-ledger: the desktop program. Filled in with the window layer.
#include <iostream>

int main() {
    std::cerr << "selvane-ledger: the window is not built yet\n";
    return 1;
}
