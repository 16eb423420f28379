// The reference of the shell's benchmark: the smallest WebKitGTK 6.0 window
// that shows a page from a custom scheme (files read from a directory, no
// compression, no policy), and reports when it has painted it, the same way
// the shell does.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <string>

// Set once in main before the application runs. Request paths are appended to it as they are,
// their leading slash serving as the separator.
static std::string root;

static void onRequest(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path.back() == '/') path += "index.html";
  gchar* bytes = nullptr;
  gsize size = 0;
  if (!g_file_get_contents((root + path).c_str(), &bytes, &size, nullptr)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const char* type = g_str_has_suffix(path.c_str(), ".html") ? "text/html" : "text/javascript";
  // The stream takes over the buffer and releases it with g_free, so it must not be freed here as
  // well.
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes, static_cast<gssize>(size), g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  // The response takes ownership of the headers, which is why only the response and the stream are
  // unreferenced below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  // The match needs the same function and the same null data as the connection in onActivate; once
  // disconnected, a later load reports nothing.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(onLoadChanged), nullptr);
  // The first animation frame callback runs before a paint, the second in the frame after it, so
  // the message is printed once the first has had its turn.
  webkit_web_view_call_async_javascript_function(
      view, "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));", -1, nullptr, nullptr,
      nullptr, nullptr, +[](GObject*, GAsyncResult*, gpointer) { std::fprintf(stderr, "orvane: painted\n"); }, nullptr);
}

static void onActivate(GtkApplication* app, gpointer) {
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "bench", onRequest, nullptr, nullptr);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
  gtk_window_set_child(GTK_WINDOW(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://app/");
  gtk_window_present(GTK_WINDOW(window));
  // The view keeps its own reference to the context, so the one from its creation can be dropped.
  g_object_unref(context);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: shell-minimal-webkit SITE-DIRECTORY\n");
    return 2;
  }
  root = argv[1];
  GtkApplication* app = gtk_application_new("example.orvane.bench", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(onActivate), nullptr);
  // GApplication is given the program name alone: it would take the directory for a file to open
  // and would not activate.
  char* programOnly[] = {argv[0], nullptr};
  int status = g_application_run(G_APPLICATION(app), 1, programOnly);
  g_object_unref(app);
  return status;
}
