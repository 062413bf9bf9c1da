// Serves the embedded UI to the web view: selvane://app/<path>.
#include <string>

#include "main/assets.h"
#include "desktop/parts.h"

namespace selvane::gtk {

namespace {

void serve_asset(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    // An empty or missing path serves the root asset "/".
    auto asset = find_asset(path && *path ? path : "/");
    if (!asset) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page: %s", path ? path : "");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The asset's bytes move to the heap so the GBytes can point at them without copying; the free
    // function deletes the string once nothing references the GBytes.
    auto* bytes = new std::string(std::move(asset->bytes));
    GBytes* data = g_bytes_new_with_free_func(
        bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    // The stream length is the full byte count of the asset.
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(data)));
    webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    // The header too, so fetch() and blobs see the type, not only the loader.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", asset->content_type.c_str());
    soup_message_headers_replace(headers, "Content-Length", std::to_string(bytes->size()).c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    // The local references are dropped only after the request is finished with the response.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(data);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context) {
    // Every request on the scheme goes to serve_asset, with no user data and no destroy function.
    webkit_web_context_register_uri_scheme(context, kScheme, serve_asset, nullptr, nullptr);
    // Module scripts and fetches need an origin the engine trusts.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

}  // namespace selvane::gtk
