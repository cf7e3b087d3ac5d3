// Where pages come from and what they may do: the web context with its
// storage, the brindlow:// scheme serving the embedded page with its content
// policy, and the navigation and permission policy of every view.
#include <libsoup/soup.h>

#include "host/platform/linux/bridge_script.h"
#include "host/platform/linux/platform_impl.h"

namespace brindlow::linux_shell {

namespace {

constexpr char kScheme[] = "brindlow";
constexpr char kOriginSlash[] = "brindlow://app/";

// Our own scheme only, plus the loopback socket of the developer's AdEater
// bridge. Styles stay inline-capable: Vue sets static style attributes.
constexpr char kContentSecurityPolicy[] =
    "default-src brindlow:; "
    "script-src brindlow:; "
    "style-src brindlow: 'unsafe-inline'; "
    "img-src brindlow: data: blob:; "
    "font-src brindlow: data:; "
    "media-src brindlow: data: blob:; "
    "connect-src brindlow: data: blob: ws://127.0.0.1:17311 ws://localhost:17311; "
    "worker-src brindlow: blob:; "
    "object-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'";

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (is_own_uri(uri)) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }
  return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

}  // namespace

bool is_own_uri(const char* uri) { return uri && g_str_has_prefix(uri, kOriginSlash); }

std::string page_uri(std::string_view page) {
  while (!page.empty() && page.front() == '/') page.remove_prefix(1);
  return std::string(kOriginSlash) + std::string(page);
}

void apply_page_policy(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission), nullptr);
}

void LinuxPlatform::Impl::setup_web_context() {
  const std::string data_dir = std::string(g_get_user_data_dir()) + "/brindlow";
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/brindlow";
  data_manager = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                 "base-cache-directory", cache_dir.c_str(), nullptr);
  context = webkit_web_context_new_with_website_data_manager(data_manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  webkit_web_context_register_uri_scheme(context, kScheme, &Impl::on_scheme_request, this, nullptr);

  settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_webgl(settings, TRUE);
  // Accelerated compositing, though it costs memory: without it each repaint of
  // a translucent area is blended over the last one, so shades and pills
  // darken until they hide the desktop.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  // WebKit's damage-based compositing (an experimental feature) stays off: with
  // it a page that stops changing, such as the first summon's card or an open
  // menu, was often left half drawn or not drawn at all.
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  const char* allow[] = {"brindlow://app/*", nullptr};
  bridge_script = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
}

void LinuxPlatform::Impl::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  std::optional<AssetData> asset;
  std::string path;
  if (parsed && g_strcmp0(g_uri_get_host(parsed), "app") == 0) {
    path = g_uri_get_path(parsed);
    if (impl->config.assets) asset = impl->config.assets(path);
  }
  if (parsed) g_uri_unref(parsed);
  if (!asset) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* owned = new std::string(std::move(asset->bytes));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace brindlow::linux_shell
