// The page's alert, confirm and prompt, and its question before it is left,
// as the program's own dialogs: the window's title, the page's message (the
// program's own before leaving), buttons 취소 and 확인 (an alert has 확인
// only), modal to the window. The dialog answers the page when it is closed;
// the event loop goes on meanwhile, so commands in flight are still answered.
// A question is answered only by a press made after it appeared
// (question_keys.cpp).
#include "desktop/parts.h"

namespace selvane::gtk {

namespace {

constexpr char kCancel[] = "취소";
constexpr char kOk[] = "확인";
// The question before the page is left (a reload, Back) while it holds itself:
// the page cannot give its own text for it.
constexpr char kLeaveQuestion[] =
    "이 화면에서 보내는 저장이 아직 끝나지 않았습니다.\n"
    "지금 떠나면 나머지는 저장되지 않습니다. 그래도 떠나시겠습니까?";

bool is_question(WebKitScriptDialogType type) {
    return type == WEBKIT_SCRIPT_DIALOG_CONFIRM || type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
}

// What the dialog says: the page's message, or the program's own question before leaving.
const char* dialog_text(WebKitScriptDialog* page) {
    if (webkit_script_dialog_get_dialog_type(page) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return kLeaveQuestion;
    return webkit_script_dialog_get_message(page);
}

// The page's question, held until its dialog answers. Closing the main window
// destroys the dialog without a response: the page then hears "cancelled".
struct Question {
    WebKitScriptDialog* page;
    GtkEntry* entry;  // prompt only
};

void on_response(GtkDialog* dialog, gint response, gpointer data) {
    auto& q = *static_cast<Question*>(data);
    bool ok = response == GTK_RESPONSE_OK;
    auto type = webkit_script_dialog_get_dialog_type(q.page);
    if (is_question(type)) webkit_script_dialog_confirm_set_confirmed(q.page, ok);
    // Without a text the page's prompt returns null, as on a cancel.
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT && ok)
        webkit_script_dialog_prompt_set_text(q.page, gtk_entry_get_text(q.entry));
    webkit_script_dialog_close(q.page);
    gtk_widget_destroy(GTK_WIDGET(dialog));  // frees the question
}

void forget(gpointer data, GClosure*) {
    auto* q = static_cast<Question*>(data);
    webkit_script_dialog_unref(q->page);  // closes it when not answered
    delete q;
}

// The window the page's questions are modal to, and the keys down in it and in
// them; it lives as long as the window, whose handlers and dialogs go before.
struct Asker {
    GtkWindow* parent;
    KeysDown keys;
};

void forget_asker(gpointer data) { delete static_cast<Asker*>(data); }

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* page, gpointer data) {
    auto type = webkit_script_dialog_get_dialog_type(page);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && !is_question(type) && type != WEBKIT_SCRIPT_DIALOG_PROMPT) return FALSE;
    auto& asker = *static_cast<Asker*>(data);
    GtkWindow* parent = asker.parent;
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                               GTK_BUTTONS_NONE, "%s", dialog_text(page));
    gtk_window_set_title(GTK_WINDOW(dialog), gtk_window_get_title(parent));
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT) gtk_dialog_add_button(GTK_DIALOG(dialog), kCancel, GTK_RESPONSE_CANCEL);
    GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(dialog), kOk, GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

    auto* question = new Question{webkit_script_dialog_ref(page), nullptr};
    GtkWidget* focus = ok;
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        GtkWidget* entry = gtk_entry_new();
        const char* given = webkit_script_dialog_prompt_get_default_text(page);
        gtk_entry_set_text(GTK_ENTRY(entry), given ? given : "");
        gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
        gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), entry);
        gtk_widget_show(entry);
        question->entry = GTK_ENTRY(entry);
        focus = entry;
    }
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_response), question, forget, GConnectFlags(0));
    gtk_widget_grab_focus(focus);
    follow_keys(dialog, asker.keys);
    gtk_widget_show(dialog);
    keep_earlier_keys(dialog, asker.keys);
    return TRUE;
}

}  // namespace

void attach_script_dialogs(WebKitWebView* view, GtkWindow* parent) {
    auto* asker = new Asker{parent, {}};
    g_object_set_data_full(G_OBJECT(parent), "selvane-asker", asker, forget_asker);
    follow_keys(GTK_WIDGET(parent), asker->keys);
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), asker);
}

}  // namespace selvane::gtk
