// The least a GTK 3 program can do to show a message dialog, as a yardstick.
#include <gtk/gtk.h>

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 1;
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                             GTK_BUTTONS_OK, "%s", argc > 1 ? argv[1] : "");
  gtk_window_set_title(GTK_WINDOW(dialog), "Pellory");
  gtk_dialog_run(GTK_DIALOG(dialog));
  return 0;
}
