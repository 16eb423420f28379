/*
 * Runs the GTK window whose single WebKit view shows the embedded site, and answers the requests
 * the view makes to the application scheme. runShell puts one Shell on its stack and passes it as
 * user data to most callbacks; activation then builds the session, the view and the window. Each
 * scheme request is served from the forwarded files or from the asset store, with a content policy
 * on the answer. Later launches arrive on the guard's socket and reach the page as an event, while
 * navigation, downloads and permissions go through signal handlers. In self-test mode a timer and
 * an asynchronous script take turns until every page has reported.
 */
#include "shell_app.h"

#include <gio/gunixinputstream.h>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/shell/identity.h"
#include "orvane/shell/opened_files.h"

namespace orvane::shell {

namespace {

// Shown when the store has no home page (a build without the site) or its
// entry cannot be read: the window still opens and says why.
constexpr std::string_view kMissingSitePage =
    "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Orvane</title>"
    "<style nonce=\"__ORVANE_STYLE_NONCE__\">body{font:16px system-ui,sans-serif;margin:3em;color:#1d2433}</style>"
    "</head><body><h1>Orvane</h1><p>Cette version d\xE2\x80\x99Orvane ne contient pas le site : "
    "reconstruisez le programme avec <code>./orvane build</code>.</p></body></html>";

// Records what a page does wrong, from before its first script (self-test).
constexpr char kSelfTestWatcher[] = R"JS((() => {
  const report = { violations: [], errors: [] };
  Object.defineProperty(window, "__orvaneSelfTest", { value: report });
  addEventListener("securitypolicyviolation", (e) => report.violations.push(`${e.effectiveDirective} ${e.blockedURI}`));
  addEventListener("error", (e) => {
    if (e.target && e.target !== window) report.errors.push(`failed to load ${e.target.src || e.target.href || e.target.tagName}`);
    else report.errors.push(`uncaught: ${e.message}`);
  }, true);
  addEventListener("unhandledrejection", (e) => report.errors.push(`unhandled rejection: ${e.reason?.message ?? e.reason}`));
})();)JS";

// The page's report once its load finished; a page may add its own checks by
// setting window.__orvaneChecks (an object of booleans, or a promise of one).
constexpr char kSelfTestCollect[] = R"JS(
  if (document.readyState !== "complete" || !window.__orvaneSelfTest) return null;
  const checks = { "application origin": location.origin === "orvane://app" };
  if (window.__orvaneChecks !== undefined) {
    try {
      Object.assign(checks, await window.__orvaneChecks);
    } catch (error) {
      window.__orvaneSelfTest.errors.push(`checks failed: ${error?.message ?? error}`);
    }
  }
  await new Promise((resolve) => setTimeout(resolve, 200));  // late violations and errors
  const { violations, errors } = window.__orvaneSelfTest;
  return JSON.stringify({ violations, errors, checks });
)JS";

struct Shell;

// One hand-over in progress, allocated on accept and shared by two event sources, the descriptor
// watch and the timeout. Whichever finishes first calls closeConnection, which removes the other
// source and deletes this object.
struct Connection {
  Shell* shell;
  int fd;
  std::string message;
  // Zero means there is no source to remove. A callback about to return G_SOURCE_REMOVE clears its
  // own id first, so that closeConnection does not remove the running source a second time.
  guint watch = 0;
  guint timeout = 0;
};

// State shared by the callbacks, all reached through a raw pointer to it. It must therefore
// outlive the main loop and every source and signal that holds that pointer.
struct Shell {
  // Context and options are borrowed from runShell's caller and must stay alive until it returns.
  const Context* context = nullptr;
  const Options* options = nullptr;
  GtkApplication* application = nullptr;
  // Null until activation has built the window; onActivate uses this to ignore a second
  // activation.
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitNetworkSession* session = nullptr;
  int status = 0;
  ForwardedFiles forwarded;  // the only files the pages may read back
  // Self-test progress.
  std::vector<std::string> pages;
  size_t pageIndex = 0;
  bool pageLoaded = false;
  guint pagePoll = 0;
  // Monotonic time in microseconds, so a change of the wall clock neither shortens nor extends the
  // page's 30 s limit.
  gint64 pageStarted = 0;
  bool allPassed = true;
  // The page's process ending on its own (a crash, or the memory limit).
  std::vector<gint64> pageProcessEnds;
};

bool isAppOrigin(std::string_view uri) {
  return uri.starts_with(kAppOrigin) && (uri.size() == kAppOrigin.size() || uri[kAppOrigin.size()] == '/');
}

// The addresses of the forwarded files are read by scripts; a page never
// becomes one (a user's file is no page of the application origin).
bool isOpenedFilesAddress(std::string_view uri) {
  // The caller must have checked isAppOrigin first: substr throws when the address is shorter than
  // the origin. The query and fragment are cut off before the comparison, so adding "?x" or "#x"
  // does not get round it.
  std::string_view path = uri.substr(kAppOrigin.size());
  path = path.substr(0, path.find_first_of("?#"));
  return path == kOpenedFileAddress || path == kStartUpFilesAddress;
}

// ---- the application scheme ----------------------------------------------

// Every answer of the application origin: its status, type, policy and
// caching headers (the header set replaces everything: the type goes in it too).
void finish(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size, guint status, const char* type,
            const std::string& policy, bool noStore) {
  // Takes over the caller's reference to the stream and releases it at the end, so callers must
  // not use the stream afterwards. The size must match what the stream delivers, as it is also
  // sent as the content length.
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  soup_message_headers_set_content_length(headers, size);
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  if (noStore) soup_message_headers_append(headers, "Cache-Control", "no-store");
  // The response takes ownership of the headers here, which is why they are not released below,
  // unlike the response and the stream.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// Takes ownership of data, which must come from malloc because the stream releases it with free.
// The last argument does nothing more than ask for no-store, so it is also set for JSON that must
// not be cached.
void respond(WebKitURISchemeRequest* request, char* data, size_t size, const char* type, const std::string& policy,
             bool page) {
  finish(request, g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), free),
         static_cast<gint64>(size), 200, type, policy, page);
}

void respondPage(WebKitURISchemeRequest* request, const Context& context, std::string_view text,
                 std::span<const std::string_view> pageHashes) {
  // Both nonces are new for each answer, and the same pair goes into the page text and the policy
  // header. If the two differed, the policy would block the page's own inline scripts and styles.
  // The answer is sent with no-store, so an old page is not reused from the cache.
  const std::string scriptNonce = makeNonce(), styleNonce = makeNonce();
  std::string page = fillPage(text, scriptNonce, styleNonce, context.accountOrigin);
  std::string policy = renderPolicy(
      context.policy, {scriptNonce, styleNonce, pageHashes, context.store->scriptFileHashes});
  // The page is copied because the stream reads it after this function has returned and the local
  // string is gone. The extra byte keeps the request to malloc above zero; it is not sent.
  char* data = static_cast<char*>(malloc(page.size() + 1));
  memcpy(data, page.data(), page.size());
  respond(request, data, page.size(), "text/html; charset=utf-8", policy, true);
}

// ---- the forwarded files, read back by the pages ----------------------------

// The path of `?chemin=…` (form-decoded: "+" is a space), or "" when the
// query has none or cannot be decoded.
std::string requestedFile(const char* query) {
  if (query == nullptr) return {};
  GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_WWW_FORM, nullptr);
  if (params == nullptr) return {};
  // The temporary string gives the lookup a NUL-terminated key and lives until the end of this
  // statement. The value found belongs to the table, so it is copied before the table is released.
  const auto* value = static_cast<const char*>(
      g_hash_table_lookup(params, std::string(kOpenedFileParameter).c_str()));
  std::string path = value != nullptr ? value : "";
  g_hash_table_unref(params);
  return path;
}

// Streams a forwarded file (never the whole file in memory); anything else
// gets an empty answer whose status says why: 403 not served, 404 gone,
// 500 unreadable.
void serveOpenedFile(WebKitURISchemeRequest* request, const Shell& shell, const char* query) {
  // The file set alone decides whether the path may be read. A missing or undecodable parameter
  // reaches it as an empty path.
  OpenedFile file = shell.forwarded.open(requestedFile(query));
  const std::string& policy = shell.context->basePolicy;
  if (file.status == OpenedFile::Status::Served) {
    // TRUE hands the descriptor to the stream, which closes it when it is destroyed; it must not
    // be closed here as well.
    finish(request, g_unix_input_stream_new(file.fd, TRUE), static_cast<gint64>(file.size), 200,
           std::string(file.contentType).c_str(), policy, true);
    return;
  }
  const guint status = file.status == OpenedFile::Status::Missing ? 404 : file.status == OpenedFile::Status::Refused ? 403 : 500;
  finish(request, g_memory_input_stream_new(), 0, status, "text/plain; charset=utf-8", policy, true);
}

// Answers with the start-up files as JSON, for a page whose scripts were not yet listening when
// the event was sent. The text is copied into a malloc block because respond releases its data
// with free.
void serveStartUpFiles(WebKitURISchemeRequest* request, Shell& shell) {
  const std::string json = payloadJson(shell.forwarded.takeStartUp());
  char* data = static_cast<char*>(malloc(json.size() + 1));
  memcpy(data, json.data(), json.size());
  respond(request, data, json.size(), "application/json", shell.context->basePolicy, true);
}

// Routes a request by its path: the two forwarded-file addresses first, then the asset store. They
// are tested before the store, so an entry with the same name could not hide them. An address that
// cannot be parsed or has another host gets an error instead of a response.
void onSchemeRequest(WebKitURISchemeRequest* request, gpointer userData) {
  Shell& shell = *static_cast<Shell*>(userData);
  const Context& context = *shell.context;
  const StoreTable& store = *context.store;
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  const bool ours = uri != nullptr && g_strcmp0(g_uri_get_host(uri), "app") == 0;
  // Path and query are copied because the strings returned by GUri die with it at the unref below.
  std::string path = uri != nullptr ? g_uri_get_path(uri) : "";
  std::string query = uri != nullptr && g_uri_get_query(uri) != nullptr ? g_uri_get_query(uri) : "";
  if (uri != nullptr) g_uri_unref(uri);
  if (!ours) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not the application origin");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  if (path == kOpenedFileAddress) {
    serveOpenedFile(request, shell, query.c_str());
    return;
  }
  if (path == kStartUpFilesAddress) {
    serveStartUpFiles(request, shell);
    return;
  }
  std::optional<std::string> key = resolveKey(path, [&](std::string_view k) { return store.find(k) != nullptr; });
  const StoreEntry* entry = key ? store.find(*key) : nullptr;
  // Empty both when no entry was found and when the entry could not be decompressed; the next test
  // tells the two cases apart so that only the second is logged.
  std::optional<Decompressed> bytes = entry != nullptr ? decompress(store, *entry) : std::nullopt;
  if (entry != nullptr && !bytes) {
    g_warning("asset store entry /%.*s is corrupt", static_cast<int>(entry->key.size()), entry->key.data());
    // entry is replaced together with the bytes, so the content type and script hashes used below
    // are those of the home page. If the damaged entry is the home page itself, nothing is retried
    // and the built-in page is shown.
    if (entry->key != "index.html" && (entry = store.find("index.html")) != nullptr) bytes = decompress(store, *entry);
  }
  if (!bytes) {
    respondPage(request, context, kMissingSitePage, {});
    return;
  }
  std::string_view type = entry->contentType;
  if (entry->key.ends_with(".html")) {
    // respondPage builds its own copy of the text, so the decompressed buffer is released here.
    // For other types the buffer itself goes to respond, which takes ownership, and must not be
    // released twice.
    std::unique_ptr<char, decltype(&free)> owned(bytes->data, free);
    respondPage(request, context, std::string_view(bytes->data, bytes->size), store.hashesOf(*entry));
    return;
  }
  respond(request, bytes->data, bytes->size, std::string(type).c_str(), context.basePolicy, false);
}

// ---- the opened-files event ----------------------------------------------

void forwardOpenedFiles(Shell& shell, const std::vector<std::string>& arguments, bool atStartUp) {
  // When nothing is left after filtering, no event is sent, so a launch without files does not
  // disturb the page.
  std::vector<std::string> kept = keptArguments(arguments);
  if (kept.empty()) return;
  // The pages may now read these files back (and only these).
  shell.forwarded.add(kept, atStartUp);
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  // The JSON travels as a named argument of the script and is not pasted into its source, so
  // quotes or backslashes in a file name cannot change the code that runs.
  g_variant_builder_add(&builder, "{sv}", "payload", g_variant_new_string(payloadJson(kept).c_str()));
  const std::string body = "window.dispatchEvent(new CustomEvent(\"" + std::string(kOpenedFilesEvent) +
                           "\", { detail: JSON.parse(payload) }));";
  // Delivery is asynchronous; an error while emitting is ignored.
  webkit_web_view_call_async_javascript_function(shell.view, body.c_str(), -1, g_variant_builder_end(&builder),
                                                 nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The one place where a connection is freed. Both sources hold this pointer, so they are removed
// before the delete; otherwise one could still fire on freed memory.
void closeConnection(Connection* connection) {
  if (connection->watch != 0) g_source_remove(connection->watch);
  if (connection->timeout != 0) g_source_remove(connection->timeout);
  close(connection->fd);
  delete connection;
}

gboolean onConnectionTimeout(gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  connection->timeout = 0;
  g_warning("a hand-over connection timed out");
  closeConnection(connection);
  return G_SOURCE_REMOVE;
}

// Collects one message over as many calls as it takes. The sender marks the end by closing its
// writing side, which shows up here as a read of 0 bytes. Only then is the text decoded, and the
// acknowledgement is written after the files have been forwarded.
gboolean onConnectionData(gint fd, GIOCondition, gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  char buffer[16384];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
  if (n > 0) {
    connection->message.append(buffer, static_cast<size_t>(n));
    // The limit is tested after appending, so a message can exceed it by at most one 16384-byte
    // read. Going over it falls through with n above 0, which skips decoding and drops the
    // connection as malformed.
    if (connection->message.size() <= kMaxHandOverBytes) return G_SOURCE_CONTINUE;
  }
  connection->watch = 0;
  std::optional<HandOver> handOver = n == 0 ? decodeHandOver(connection->message) : std::nullopt;
  if (handOver) {
    // The directory that came with it is not used: relative paths are tested
    // against this process's own working directory.
    forwardOpenedFiles(*connection->shell, handOver->arguments, false);
    (void)!write(fd, kHandOverAck.data(), kHandOverAck.size());
  } else {
    g_warning("ignored a malformed hand-over message (%zu bytes)", connection->message.size());
  }
  closeConnection(connection);
  return G_SOURCE_REMOVE;
}

gboolean onHandOverPending(gint listenFd, GIOCondition, gpointer data) {
  int fd = acceptSameUser(listenFd);
  if (fd >= 0) {
    auto* connection = new Connection{static_cast<Shell*>(data), fd, {}};
    connection->watch = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onConnectionData, connection);
    // The five seconds cover the whole message and are not renewed when data arrives, so a slow or
    // silent sender cannot keep the connection open.
    connection->timeout = g_timeout_add_seconds(5, onConnectionTimeout, connection);
  }
  // Keeps listening even when a connection was not accepted; removing the source would cut off all
  // later launches.
  return G_SOURCE_CONTINUE;
}

// ---- navigation, new windows, downloads, permissions ---------------------

void openExternally(const char* uri) {
  g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, nullptr, nullptr);
}

// TRUE means that the decision was settled here, FALSE leaves it to WebKit's default, which lets
// the load go on. Response decisions are handled first because their object has another type and
// the navigation cast below would not fit it.
gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const char* uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
    // Anything that would replace the page without coming from the
    // application origin (a generated file, an unknown type) is saved instead.
    if (!webkit_response_policy_decision_is_mime_type_supported(response) ||
        (webkit_response_policy_decision_is_main_frame_main_resource(response) && !isAppOrigin(uri))) {
      webkit_policy_decision_download(decision);
      return TRUE;
    }
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A null address becomes an empty string, which matches none of the cases below and ends up
  // ignored.
  const std::string_view target = uri != nullptr ? uri : "";
  // The order matters: isAppOrigin guarantees the prefix that isOpenedFilesAddress cuts off.
  if (isAppOrigin(target) && isOpenedFilesAddress(target)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (isAppOrigin(target)) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // One window: a new-window request loads in it.
      webkit_web_view_load_uri(view, uri);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }
  // Generated files (blob:, data:) reach the response decision above, which
  // turns them into downloads; they never become the page.
  if (target.starts_with("blob:orvane://app/") || target.starts_with("data:")) {
    // A generated file asking for a new window is dropped, since there is no second window to
    // start the download from.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }
  // Only what the user asked for goes to the system's browser.
  if ((target.starts_with("https:") || target.starts_with("http:") || target.starts_with("mailto:")) &&
      webkit_navigation_action_is_user_gesture(action) &&
      (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
       webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)) {
    openExternally(uri);
  }
  // Everything else (file: from a drop, about:, other schemes) stays out.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Returning null tells WebKit that no new view was made. An application address is loaded in the
// existing view instead; any other address is dropped here.
GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri != nullptr && isAppOrigin(uri)) webkit_web_view_load_uri(view, uri);
  return nullptr;
}

// Keeps the download and the dialog alive between showing the dialog and its answer. It holds one
// reference to each, and onSaveResponse releases both and deletes it.
struct SaveRequest {
  WebKitDownload* download;
  GtkFileChooserNative* chooser;
};

void onSaveResponse(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* save = static_cast<SaveRequest*>(data);
  GFile* file = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)) : nullptr;
  // The path is null when the dialog was dismissed or the chosen place has no local path; both
  // cases cancel the download.
  char* path = file != nullptr ? g_file_get_path(file) : nullptr;
  if (path != nullptr) {
    webkit_download_set_allow_overwrite(save->download, TRUE);  // the dialog asked already
    webkit_download_set_destination(save->download, path);
  } else {
    // The download has been waiting since onDecideDestination returned TRUE, so it needs either a
    // destination or a cancel to come to an end.
    webkit_download_cancel(save->download);
  }
  g_free(path);
  if (file != nullptr) g_object_unref(file);
  g_object_unref(save->download);
  g_object_unref(save->chooser);
  delete save;
}

gboolean onDecideDestination(WebKitDownload* download, gchar* suggestedName, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      "Enregistrer le fichier", shell->window, GTK_FILE_CHOOSER_ACTION_SAVE, "_Enregistrer", "_Annuler");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  GFile* folder = g_file_new_for_path(downloads != nullptr ? downloads : g_get_home_dir());
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder, nullptr);
  g_object_unref(folder);
  // Only the last component of the suggested name is kept, so "a/b.pdf" is offered as "b.pdf". A
  // null or empty name becomes "fichier".
  char* name = suggestedName != nullptr && *suggestedName != '\0' ? g_path_get_basename(suggestedName)
                                                                   : g_strdup("fichier");
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name);
  g_free(name);
  auto* save = new SaveRequest{WEBKIT_DOWNLOAD(g_object_ref(download)), chooser};
  g_signal_connect(chooser, "response", G_CALLBACK(onSaveResponse), save);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  // TRUE tells WebKit that the destination will come later, from the dialog's answer, so the main
  // loop is not blocked meanwhile.
  return TRUE;
}

void onDownloadStarted(WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), data);
}

void onMicrophoneAnswer(GtkDialog* dialog, int response, gpointer data) {
  auto* request = static_cast<WebKitPermissionRequest*>(data);
  // Only an explicit accept allows the microphone. Closing the dialog also sends a response, with
  // another code, and so counts as a refusal.
  if (response == GTK_RESPONSE_ACCEPT) webkit_permission_request_allow(request);
  else webkit_permission_request_deny(request);
  g_object_unref(request);
  gtk_window_destroy(GTK_WINDOW(dialog));
}

// Asks the user only for audio capture alone, requested while the view is on the application
// origin. A request for microphone and camera together is refused without a question, as is every
// other kind of permission.
gboolean onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const char* current = webkit_web_view_get_uri(view);
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) && current != nullptr && isAppOrigin(current) &&
      webkit_user_media_permission_is_for_audio_device(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request)) &&
      !webkit_user_media_permission_is_for_video_device(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request)) &&
      !webkit_user_media_permission_is_for_display_device(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request))) {
    GtkWidget* dialog = gtk_message_dialog_new(shell->window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                               "Autoriser Orvane à utiliser le microphone ?");
    gtk_window_set_title(GTK_WINDOW(dialog), "Microphone");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Refuser", GTK_RESPONSE_REJECT, "_Autoriser", GTK_RESPONSE_ACCEPT,
                           nullptr);
    // The extra reference keeps the request alive after this handler returns; onMicrophoneAnswer
    // releases it.
    g_signal_connect(dialog, "response", G_CALLBACK(onMicrophoneAnswer), g_object_ref(request));
    gtk_window_present(GTK_WINDOW(dialog));
    return TRUE;
  }
  webkit_permission_request_deny(request);
  return TRUE;
}

// ---- self-test --------------------------------------------------------------

void loadSelfTestPage(Shell& shell);

gboolean pollSelfTestPage(gpointer data);

void finishSelfTestPage(Shell& shell, const nlohmann::json& report) {
  bool passed = report.at("violations").empty() && report.at("errors").empty();
  // Comparing the JSON value with true is strict: a check reported as 1 or "ok" fails. With no
  // checks at all, the result depends on the violations and errors alone.
  for (const auto& [name, value] : report.at("checks").items()) passed = passed && value == true;
  nlohmann::ordered_json line = {{"page", shell.pages[shell.pageIndex]},
                         {"violations", report.at("violations")},
                         {"errors", report.at("errors")},
                         {"checks", report.at("checks")},
                         {"passed", passed}};
  // The replace handler puts a substitute character in place of invalid UTF-8; the default one
  // would throw and lose the line.
  std::printf("%s\n", line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  // Standard output is buffered when it is a pipe, so each line is flushed to reach the reader as
  // soon as its page is done.
  std::fflush(stdout);
  shell.allPassed = shell.allPassed && passed;
  ++shell.pageIndex;
  if (shell.pageIndex < shell.pages.size()) {
    loadSelfTestPage(shell);
  } else {
    shell.status = shell.allPassed ? 0 : 1;
    // Destroying the application's last window ends g_application_run, after which runShell
    // returns the status set just above.
    gtk_window_destroy(shell.window);
  }
}

// Receives the collecting script's answer. A JSON object completes the page; null, a script error
// or unreadable text means not ready, and another poll is scheduled until the page's 30 s are used
// up.
void onCollected(GObject* source, GAsyncResult* result, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  std::string text;
  if (value != nullptr && jsc_value_is_string(value)) {
    char* s = jsc_value_to_string(value);
    text = s;
    g_free(s);
  }
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) g_error_free(error);
  // With exceptions turned off, bad or empty text gives a discarded value, which is not an object
  // and so falls through to the retry.
  nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
  if (!text.empty() && report.is_object()) {
    finishSelfTestPage(shell, report);
    return;
  }
  if (g_get_monotonic_time() - shell.pageStarted > 30 * G_USEC_PER_SEC) {
    // Builds a report of the same shape as the page's own; its non-empty errors make the page
    // fail, and the test moves on to the next one.
    finishSelfTestPage(shell, {{"violations", nlohmann::json::array()},
                               {"errors", {"the page did not finish loading within 30 s"}},
                               {"checks", nlohmann::json::object()}});
    return;
  }
  shell.pagePoll = g_timeout_add(100, pollSelfTestPage, &shell);
}

// A one-shot timer. The next one is set by onCollected once the script has answered, so slow
// answers do not pile up several collections at once.
gboolean pollSelfTestPage(gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  shell.pagePoll = 0;
  webkit_web_view_call_async_javascript_function(shell.view, kSelfTestCollect, -1, nullptr, nullptr, nullptr,
                                                 nullptr, onCollected, &shell);
  return G_SOURCE_REMOVE;
}

void loadSelfTestPage(Shell& shell) {
  std::string page = shell.pages[shell.pageIndex];
  // Pages may be named with or without the leading slash: "a.html" is loaded as "/a.html" under
  // the application origin.
  if (!page.starts_with("/")) page.insert(0, "/");
  // The clock restarts for each page, so a slow page does not use up the time of the next.
  shell.pageStarted = g_get_monotonic_time();
  webkit_web_view_load_uri(shell.view, (std::string(kAppOrigin) + page).c_str());
  shell.pagePoll = g_timeout_add(200, pollSelfTestPage, &shell);
}

// ---- the page's process --------------------------------------------------------

// When the page's process ends on its own (a crash in the graphics driver, the
// memory limit), the window would stay blank: the page is loaded again, as the
// user would. A page that keeps ending its process is loaded at most
// kPageProcessRestarts times a minute, so a page that always crashes does not
// spin; after that the window stays as it is and says why on standard error.
constexpr size_t kPageProcessRestarts = 3;

void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  // An end requested through the API is no failure and does not count towards the limit.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto& shell = *static_cast<Shell*>(data);
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                         : "was ended";
  gint64 now = g_get_monotonic_time();
  // Entries older than 60 s are dropped before counting. Ends at 0, 10, 20 and 30 s make four,
  // more than 3, so the last is not reloaded. With the fourth at 70 s instead, the first has
  // expired, three remain and the page is loaded again.
  std::erase_if(shell.pageProcessEnds, [now](gint64 at) { return now - at > 60 * G_USEC_PER_SEC; });
  shell.pageProcessEnds.push_back(now);
  if (shell.pageProcessEnds.size() > kPageProcessRestarts) {
    std::fprintf(stderr, "orvane: the page's process %s again; the page is not loaded again\n", why);
    return;
  }
  std::fprintf(stderr, "orvane: the page's process %s; loading the page again\n", why);
  webkit_web_view_reload(view);
}

// ---- the window -------------------------------------------------------------

std::string privateDirectory(const char* base) {
  std::string dir = std::string(base) + "/orvane";
  // The mode given to g_mkdir_with_parents applies only to directories it creates. The chmod
  // brings one that already existed down to owner-only access as well.
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0 || chmod(dir.c_str(), 0700) != 0) {
    throw std::runtime_error("cannot create " + dir);
  }
  return dir;
}

// Benchmarks: one line on the standard error stream once the first page has
// loaded and two frames have been painted since.
void onLoadChangedForBenchmark(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  // Disconnects after the first finished load, so later navigations print nothing. The null data
  // must match the value given when the handler was connected, or it would not be found.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(onLoadChangedForBenchmark), nullptr);
  webkit_web_view_call_async_javascript_function(
      view, "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));", -1, nullptr, nullptr,
      nullptr, nullptr, +[](GObject*, GAsyncResult*, gpointer) { std::fprintf(stderr, "orvane: painted\n"); }, nullptr);
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(kProgramName).c_str());
  webkit_application_info_set_version(info, settings::kVersionMajor, settings::kVersionMinor, settings::kVersionPatch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The driver asks for a view when its session starts and gets the existing one. Connecting
  // swapped makes the shell the first argument, which lets the lambda take nothing else.
  g_signal_connect_swapped(session, "create-web-view",
                           G_CALLBACK(+[](Shell* shell) -> WebKitWebView* { return shell->view; }), data);
}

void onActivate(GtkApplication* application, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (shell.window != nullptr) return;
  WebKitWebContext* context = webkit_web_context_new();
  // The scheme is registered before the view is created and loads anything, since the first page
  // already comes from it.
  webkit_web_context_register_uri_scheme(context, kScheme, onSchemeRequest, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  if (shell.options->automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), &shell);
  }
  {
    std::string dataDir = privateDirectory(g_get_user_data_dir());
    std::string cacheDir = privateDirectory(g_get_user_cache_dir());
    shell.session = webkit_network_session_new(dataDir.c_str(), cacheDir.c_str());
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_media_stream(settings, TRUE);
  // window.open reaches the new-window decision, which loads it in this window.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, g_getenv("ORVANE_DEVELOPER_EXTRAS") != nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (shell.options->selfTest) {
    WebKitUserScript* watcher = webkit_user_script_new(kSelfTestWatcher, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, watcher);
    webkit_user_script_unref(watcher);
  }
  // These properties can only be given at construction, so the view is made with g_object_new and
  // the session, settings and content manager must exist by now.
  shell.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "network-session",
                                            shell.session, "settings", settings, "user-content-manager", content,
                                            "is-controlled-by-automation", shell.options->automation, nullptr));
  // An automated view gets the driver's own (ephemeral) session: follow the view's.
  g_signal_connect(webkit_web_view_get_network_session(shell.view), "download-started",
                   G_CALLBACK(onDownloadStarted), &shell);
  // The view holds its own references to these three, so the local ones are released. The session
  // stays in the shell and is released at the end of runShell.
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);
  g_signal_connect(shell.view, "decide-policy", G_CALLBACK(onDecidePolicy), &shell);
  g_signal_connect(shell.view, "create", G_CALLBACK(onCreate), &shell);
  g_signal_connect(shell.view, "permission-request", G_CALLBACK(onPermissionRequest), &shell);
  g_signal_connect(shell.view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), &shell);
  // window.close() and the end of an automation session close the window.
  g_signal_connect_swapped(shell.view, "close", G_CALLBACK(+[](Shell* s) { gtk_window_destroy(s->window); }), &shell);

  shell.window = GTK_WINDOW(gtk_application_window_new(application));
  gtk_window_set_title(shell.window, kWindowTitle);
  gtk_window_set_default_size(shell.window, kWindowWidth, kWindowHeight);
  gtk_widget_set_size_request(GTK_WIDGET(shell.window), kWindowMinWidth, kWindowMinHeight);
  gtk_window_set_icon_name(shell.window, "orvane");
  gtk_window_set_child(shell.window, GTK_WIDGET(shell.view));

  if (shell.options->selfTest) {
    for (const std::string& page : shell.options->selfTestPages) shell.pages.push_back(page);
    // Pages named on the command line come first, then the store's own list, then the home page,
    // so there is at least one page to load and pages[0] exists.
    if (shell.pages.empty()) {
      for (std::string_view page : shell.context->store->selfTestPages) shell.pages.emplace_back(page);
    }
    if (shell.pages.empty()) shell.pages.emplace_back("/");
    loadSelfTestPage(shell);
  } else {
    if (g_getenv("ORVANE_REPORT_PAINTED") != nullptr) {
      g_signal_connect(shell.view, "load-changed", G_CALLBACK(onLoadChangedForBenchmark), nullptr);
    }
    webkit_web_view_load_uri(shell.view, kStartAddress);
  }
  gtk_window_present(shell.window);
  // The set-up step: the window exists and its page is still loading.
  if (!shell.options->selfTest) forwardOpenedFiles(shell, shell.options->arguments, true);
}

}  // namespace

Context buildContext(const StoreTable& store, std::string_view accountOrigin) {
  for (size_t i = 1; i < store.entries.size(); ++i) {
    // Strictly less also refuses two entries with the same key, not just entries out of order.
    // Throwing here stops the start-up before any window opens.
    if (!(store.entries[i - 1].key < store.entries[i].key)) throw std::runtime_error("the asset store is not sorted");
  }
  Context context;
  // Only the address is kept, so the store must outlive the context.
  context.store = &store;
  context.accountOrigin = accountOrigin;
  context.policy = shellPolicy(accountOrigin);
  // Rendered once without nonces, for answers that are not pages. Pages render context.policy
  // again for each request, with their own nonces and hashes.
  context.basePolicy = renderPolicy(context.policy);
  return context;
}

int runShell(const Context& context, const Options& options, InstanceGuard* guard) {
  g_set_prgname(std::string(kProgramName).c_str());
  g_set_application_name(std::string(kProductName).c_str());
  // gtk_init_check reports a missing display by returning false, where gtk_init would end the
  // process; this way the caller gets an exception to report.
  if (!gtk_init_check()) {
    throw std::runtime_error("aucun affichage graphique n'est disponible (DISPLAY ou WAYLAND_DISPLAY)");
  }
  Shell shell;
  shell.context = &context;
  shell.options = &options;
  // Uniqueness is the guard's job: GApplication's needs a session bus.
  shell.application = gtk_application_new(kApplicationId, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(shell.application, "activate", G_CALLBACK(onActivate), &shell);
  guint handOverWatch = 0;
  // Without a guard, as in the self-test, or when this process is not the primary one, there is no
  // socket to watch.
  if (guard != nullptr && guard->outcome() == InstanceGuard::Outcome::Primary) {
    handOverWatch = g_unix_fd_add(guard->listenFd(), G_IO_IN, onHandOverPending, &shell);
  }
  // GApplication sees only the program name. The options and files have already been read, and it
  // would otherwise try to interpret them itself.
  char* programOnly[] = {const_cast<char*>(options.arguments.front().c_str()), nullptr};
  int status = g_application_run(G_APPLICATION(shell.application), 1, programOnly);
  // The watch holds a pointer to the local shell, so it is removed before that goes out of scope.
  if (handOverWatch != 0) g_source_remove(handOverWatch);
  g_object_unref(shell.application);
  if (shell.session != nullptr) g_object_unref(shell.session);
  // A failure of GApplication itself takes precedence over the self-test result; shell.status
  // stays 0 outside the self-test.
  return status != 0 ? status : shell.status;
}

}  // namespace orvane::shell
