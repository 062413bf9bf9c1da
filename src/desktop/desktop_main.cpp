// selvane-ledger: the desktop program. One window shows the embedded UI; the
// page reaches the program only through its four commands.
#include "main/app.h"
#include "desktop/window.h"

using namespace selvane;

int main() {
    WindowConfig config;
    config.program = "selvane-ledger";
    config.app_id = "com.selvane.parish.ledger";
    config.label = "main";
    config.title = "셀바네(Selvane) 교회재정 프로그램";
    config.width = 1180;
    config.height = 760;
    config.min_width = 960;
    config.min_height = 620;
    config.resizable = true;
    config.icon_asset = "/prayer_bible.png";

    return run_window(config, [](Desktop& desktop) -> Result<std::unique_ptr<AppState>> {
        auto root = TRY(app_root());
        auto app = TRY(setup_app(root));
        app->desktop = &desktop;
        return app;
    });
}
