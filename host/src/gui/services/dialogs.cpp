// Dialogs service: native file choosers (a chosen path is granted to the path scope for the run)
// and message dialogs. All asynchronous: the main loop keeps running while a dialog is open.
#include <gtk/gtk.h>

#include <cctype>
#include <filesystem>
#include <memory>

#include "core/bridge/args.h"
#include "gui/app/application.h"
#include "gui/services/services.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace velmora::services {
namespace {

using bridge::Call;
using bridge::Reply;
namespace args = bridge::args;

// Works byte by byte. The cast to unsigned char is needed because std::toupper is undefined for
// negative values, which the bytes of non-ASCII text give where char is signed.
std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Null means no filters; any other malformed value throws ArgError. Filters added before the bad
// entry stay on the chooser, so the caller must discard the dialog when this throws.
void addFilters(GtkFileChooser* chooser, const json& filters) {
  if (filters.is_null()) return;
  if (!filters.is_array()) throw bridge::ArgError("filters", "expected a list of {name, extensions}");
  for (const auto& f : filters) {
    if (!f.is_object() || !f.contains("extensions") || !f["extensions"].is_array())
      throw bridge::ArgError("filters", "expected a list of {name, extensions}");
    GtkFileFilter* filter = gtk_file_filter_new();
    std::string name = f.contains("name") && f["name"].is_string() ? f["name"].get<std::string>() : "";
    gtk_file_filter_set_name(filter, name.c_str());
    for (const auto& e : f["extensions"]) {
      // A non-string extension is skipped, while a malformed filter entry rejects the whole call.
      if (!e.is_string()) continue;
      std::string ext = e.get<std::string>();
      if (ext == "*") {
        gtk_file_filter_add_pattern(filter, "*");
        continue;
      }
      // File choosers match patterns case-sensitively; files come with either case.
      gtk_file_filter_add_pattern(filter, ("*." + lower(ext)).c_str());
      // Given "Png", the two patterns are "*.png" and "*.PNG", whatever spelling the page sent.
      gtk_file_filter_add_pattern(filter, ("*." + upper(ext)).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

// Turns one path into a starting folder, a preselected file or a suggested name, depending on what
// exists on disk. The error_code overloads make an unreadable path count as absent instead of
// throwing; if no branch applies, the chooser keeps its own default.
void applyDefaultPath(GtkFileChooser* chooser, const std::string& path, bool save) {
  if (path.empty()) return;
  std::error_code ec;
  fs::path p(path);
  if (fs::is_directory(p, ec)) {
    gtk_file_chooser_set_current_folder(chooser, p.c_str());
  } else if (save) {
    // When saving, the file need not exist: "/home/u/map.gpx" opens /home/u, if that is a folder,
    // with "map.gpx" filled in. A bare "map.gpx" has no parent, so only the name is set.
    if (p.has_parent_path() && fs::is_directory(p.parent_path(), ec))
      gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
    gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
  } else if (fs::exists(p, ec)) {
    gtk_file_chooser_set_filename(chooser, p.c_str());
  } else if (p.has_parent_path() && fs::is_directory(p.parent_path(), ec)) {
    // When opening, a missing file still leads the user to the folder it was expected in.
    gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
  }
}

// What must survive from showing the dialog until its response. It is allocated by chooseFile and
// freed by onChooserResponse; the application is held by reference and has to outlive the open
// dialog.
struct ChooserRequest {
  app::Application& app;
  Reply reply;
  bool multiple, directory, save;
};

// Owns the request from its first line, so it may run only once per dialog. Any response other
// than accept leaves the result null, which is how the page learns of a cancel.
void onChooserResponse(GtkNativeDialog* dialog, int response, gpointer data) {
  std::unique_ptr<ChooserRequest> req(static_cast<ChooserRequest*>(data));
  json result = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    json list = json::array();
    for (GSList* l = files; l; l = l->next) {
      auto* name = static_cast<char*>(l->data);
      // The grant comes before the reply, so the path is already in scope when the page receives
      // it.
      req->app.scope().grant(name, req->directory);
      list.push_back(std::string(name));
      g_free(name);
    }
    g_slist_free(files);
    // A multiple choice answers with a list even for one file, ["/a"], where a single choice
    // answers "/a". An accept that yields no file name gives an empty list or null respectively.
    if (req->multiple && !req->save)
      result = list;
    else if (!list.empty())
      result = list[0];
  }
  req->reply.ok(result);
  // A native chooser is a plain object rather than a widget owned by GTK, so the reference from
  // its creation is held while it is open and dropped here.
  g_object_unref(dialog);
}

// Shared by open and save. It returns once the dialog is shown; the reply is sent later by
// onChooserResponse. Options are read before the dialog is created, so a bad one throws with
// nothing to clean up.
void chooseFile(app::Application& app, const Call& call, Reply reply, bool save) {
  json opts = args::object(call.args, "options");
  // Saving names exactly one file, so these two options are ignored then, whatever the page sent.
  bool multiple = !save && args::flag(opts, "multiple", false);
  bool directory = !save && args::flag(opts, "directory", false);
  std::string defaultPath = args::optionalText(opts, "defaultPath").value_or("");
  std::string title = args::optionalText(opts, "title").value_or("");
  GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(), app.mainWindow(), action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // Filters need the chooser to exist, so a bad one throws with the dialog already made; its only
  // reference is dropped before the error travels on.
  try {
    addFilters(chooser, opts.contains("filters") ? opts["filters"] : json());
  } catch (...) {
    g_object_unref(dialog);
    throw;
  }
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, save);
  applyDefaultPath(chooser, defaultPath, save);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Created after the argument checks that can throw, because from here on only the response
  // handler frees it.
  auto* request = new ChooserRequest{app, reply, multiple, directory, save};
  g_signal_connect(dialog, "response", G_CALLBACK(onChooserResponse), request);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Ask and Confirm answer true or false and differ in their default button labels; Message has one
// button and answers without a value.
enum class MessageKind { Ask, Confirm, Message };

// Closing the window also arrives as a response, and like Cancel it counts as false for Ask and
// Confirm. For Message any way of closing it is a plain success.
void onMessageResponse(GtkDialog* dialog, int response, gpointer data) {
  std::unique_ptr<std::pair<Reply, MessageKind>> req(static_cast<std::pair<Reply, MessageKind>*>(data));
  if (req->second == MessageKind::Message)
    req->first.ok();
  else
    req->first.ok(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void showMessage(app::Application& app, const Call& call, Reply reply, MessageKind kind) {
  std::string message = args::text(call.args, "message");
  json opts = args::object(call.args, "options");
  std::string title = args::optionalText(opts, "title").value_or(app.context().identity.product);
  std::string type = args::optionalText(opts, "kind").value_or("");
  // The page's "kind" option wins over the operation: ask with "warning" gets the warning type,
  // while ask with no kind, or an unknown one, falls back to question.
  GtkMessageType messageType = type == "warning" ? GTK_MESSAGE_WARNING
                               : type == "error" ? GTK_MESSAGE_ERROR
                               : type == "info"  ? GTK_MESSAGE_INFO
                               : kind == MessageKind::Message ? GTK_MESSAGE_INFO
                                                              : GTK_MESSAGE_QUESTION;
  // The text goes through "%s" because this argument is a printf format: a message such as "100%
  // done" must not be read as directives.
  GtkWidget* dialog = gtk_message_dialog_new(app.mainWindow(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             messageType, GTK_BUTTONS_NONE, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  std::string ok = args::optionalText(opts, "okLabel").value_or(kind == MessageKind::Ask ? "Да" : "ОК");
  std::string cancel = args::optionalText(opts, "cancelLabel").value_or(kind == MessageKind::Ask ? "Нет" : "Отмена");
  // No stock buttons are used, since the labels can come from the page; the response codes stay
  // fixed, so onMessageResponse does not depend on the wording.
  if (kind != MessageKind::Message) gtk_dialog_add_button(GTK_DIALOG(dialog), cancel.c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), ok.c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  auto* request = new std::pair<Reply, MessageKind>(reply, kind);
  g_signal_connect(dialog, "response", G_CALLBACK(onMessageResponse), request);
  gtk_widget_show(dialog);
}

}  // namespace

// The handlers capture the application by reference, so it must outlive the registry entries. Five
// operations map onto two functions, told apart by the save flag or the message kind.
void registerDialogs(app::Application& app) {
  auto& registry = app.dispatcher().registry();
  registry.add("dialogs.open", [&app](const Call& call, Reply reply) { chooseFile(app, call, reply, false); });
  registry.add("dialogs.save", [&app](const Call& call, Reply reply) { chooseFile(app, call, reply, true); });
  registry.add("dialogs.ask", [&app](const Call& call, Reply reply) { showMessage(app, call, reply, MessageKind::Ask); });
  registry.add("dialogs.confirm",
        [&app](const Call& call, Reply reply) { showMessage(app, call, reply, MessageKind::Confirm); });
  registry.add("dialogs.message",
        [&app](const Call& call, Reply reply) { showMessage(app, call, reply, MessageKind::Message); });
}

}  // namespace velmora::services
