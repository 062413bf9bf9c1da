// The desktop services of the GTK window: the file manager and file dialogs.
#include <functional>
#include <optional>
#include <string>

#include "desktop/parts.h"

namespace selvane::gtk {

namespace {

using PickDone = std::function<void(std::optional<std::string>)>;

// "*.[dD][bB]" for "db": GTK 3 patterns are case-sensitive, file names here
// are not expected to be.
std::string any_case_pattern(const std::string& ext) {
    // Letters become bracket pairs of both cases, so "tar.gz" gives "*.[tT][aA][rR].[gG][zZ]";
    // characters without case, such as digits and dots, are copied as they are.
    std::string pattern = "*.";
    for (char c : ext) {
        char lo = g_ascii_tolower(c), up = g_ascii_toupper(c);
        if (lo == up) pattern += c;
        else pattern += std::string("[") + lo + up + "]";
    }
    return pattern;
}

void on_pick_response(GtkDialog* dialog, gint response, gpointer data) {
    // data is the PickDone that pick_file allocated for this dialog's response handler.
    auto& slot = *static_cast<PickDone*>(data);
    std::optional<std::string> path;
    // Cancel, closing the dialog, or an accept without a filename all leave the path empty.
    if (response == GTK_RESPONSE_ACCEPT) {
        if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            path = name;
            g_free(name);
        }
    }
    // The callback is moved out first because destroying the dialog frees the slot it lives in;
    // after that, the slot must not be touched.
    PickDone done = std::move(slot);
    slot = nullptr;
    gtk_widget_destroy(GTK_WIDGET(dialog));  // frees the slot
    // An empty callback is skipped; otherwise it receives the chosen path, or nothing when no file
    // was chosen.
    if (done) done(std::move(path));
}

class GtkDesktop : public Desktop {
public:
    explicit GtkDesktop(GtkWindow* parent) : parent_(parent) {}

    Status open_folder(const std::filesystem::path& dir) override { return open_in_file_manager(dir); }

    void pick_file(const FilePick& pick, PickDone done) override {
        // The button labels come from GTK's own translation domain, so they follow GTK's
        // translations rather than the program's.
        GtkWidget* dialog = gtk_file_chooser_dialog_new(pick.title.c_str(), parent_, GTK_FILE_CHOOSER_ACTION_OPEN,
                                                        g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL,
                                                        g_dgettext("gtk30", "_Open"), GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
        gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
        gtk_file_chooser_set_local_only(chooser, TRUE);
        std::error_code ec;
        // A start folder that is empty, missing or not a directory is ignored without error,
        // leaving GTK's default folder.
        if (!pick.start_dir.empty() && std::filesystem::is_directory(pick.start_dir, ec))
            gtk_file_chooser_set_current_folder(chooser, pick.start_dir.c_str());
        // Without extensions no filter is added, and every file is listed.
        if (!pick.extensions.empty()) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, pick.filter_name.c_str());
            for (const auto& ext : pick.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
            gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
        }
        // Closing the main window destroys the dialog without a response: the
        // slot is then freed without being called.
        g_signal_connect_data(
            dialog, "response", G_CALLBACK(on_pick_response), new PickDone(std::move(done)),
            [](gpointer p, GClosure*) { delete static_cast<PickDone*>(p); }, GConnectFlags(0));
        // Returns at once; the choice arrives later through on_pick_response.
        gtk_widget_show(dialog);
    }

private:
    GtkWindow* parent_;
};

}  // namespace

// The desktop keeps only the raw parent pointer, which it uses for every dialog it opens.
std::unique_ptr<Desktop> make_desktop(GtkWindow* parent) { return std::make_unique<GtkDesktop>(parent); }

}  // namespace selvane::gtk
