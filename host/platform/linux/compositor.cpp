// Following the compositing manager: GDK watches the owner of the
// _NET_WM_CM_Sn selection and says when a compositor starts or stops.
#include "host/platform/linux/platform_impl.h"

namespace brindlow::linux_shell {

namespace {

void on_composited_changed(GdkScreen* screen, gpointer data) {
  auto* im = static_cast<LinuxPlatform::Impl*>(data);
  const bool now = gdk_screen_is_composited(screen);
  if (im->composited.exchange(now) == now) return;
  if (im->hooks.compositing_changed) im->hooks.compositing_changed(now);
}

}  // namespace

void LinuxPlatform::Impl::watch_compositor() {
  GdkScreen* screen = gdk_display_get_default_screen(display);
  composited = gdk_screen_is_composited(screen);
  g_signal_connect(screen, "composited-changed", G_CALLBACK(on_composited_changed), this);
}

void LinuxPlatform::Impl::unwatch_compositor() {
  if (!display) return;
  g_signal_handlers_disconnect_by_func(gdk_display_get_default_screen(display),
                                       reinterpret_cast<gpointer>(on_composited_changed), this);
}

bool LinuxPlatform::composited() { return impl_->composited.load(); }

}  // namespace brindlow::linux_shell
