// Printing from the page: the page lays itself out for A4 with its own
// margins, so the paper is A4 and the printer adds none.
#include "desktop/parts.h"

namespace selvane::gtk {

void prepare_print(WebKitPrintOperation* operation) {
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);

    GtkPageSetup* setup = gtk_page_setup_new();
    gtk_page_setup_set_paper_size(setup, a4);
    gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_MM);
    webkit_print_operation_set_page_setup(operation, setup);

    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_paper_size(settings, a4);
    gtk_print_settings_set_orientation(settings, GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_print_settings_set_scale(settings, 100.0);
    webkit_print_operation_set_print_settings(operation, settings);

    g_object_unref(settings);
    g_object_unref(setup);
    gtk_paper_size_free(a4);
}

}  // namespace selvane::gtk
