// A window's bounding shape (what of it the X server shows) and a coarse
// reading of what its page has drawn, for desktops without a compositor.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "host/platform/linux/x11/x11_backend.h"

namespace brindlow::linux_shell {

Status X11Backend::set_visible_shape(std::string_view label,
                                     const std::optional<std::vector<PixelRect>>& rects) {
  Status result = Status::failure("the event loop has stopped");
  im_.run_on_main([&] {
    auto w = im_.find(label);
    if (!w || !w->window) {
      result = no_window(label);
      return;
    }
    w->shaped = rects.has_value();
    if (!rects) {
      w->picture.reset();
      gtk_widget_shape_combine_region(w->window, nullptr);
      gtk_widget_queue_draw(w->window);
      result = Status::success();
      return;
    }
    // GTK counts in its own (logical) pixels: round outwards.
    cairo_region_t* region = logical_region(*rects, im_.scale_of(*w));
    gtk_widget_shape_combine_region(w->window, region);
    cairo_region_destroy(region);
    // Without a compositor nothing keeps what the window showed: an area the
    // shape takes in stays black until painted, and the page may not draw
    // again for seconds. Paint it from the page's last picture now.
    gtk_widget_queue_draw(w->window);
    result = Status::success();
  });
  return result;
}

namespace {

// The alpha (and brightest premultiplied channel) of each pixel of `image`,
// whose pixels stand for blocks of `cell` pixels of the window.
AlphaGrid grid_of(cairo_surface_t* image, uint32_t cell) {
  AlphaGrid grid;
  grid.cell = cell;
  grid.cols = static_cast<uint32_t>(cairo_image_surface_get_width(image));
  grid.rows = static_cast<uint32_t>(cairo_image_surface_get_height(image));
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  grid.alpha.resize(std::size_t{grid.cols} * grid.rows);
  grid.peak.resize(grid.alpha.size());
  for (uint32_t row = 0; row < grid.rows; ++row) {
    const auto* line = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
    for (uint32_t col = 0; col < grid.cols; ++col) {
      const uint32_t px = line[col];  // premultiplied ARGB
      const std::size_t i = std::size_t{row} * grid.cols + col;
      grid.alpha[i] = static_cast<uint8_t>(px >> 24);
      grid.peak[i] = static_cast<uint8_t>(std::max({(px >> 16) & 0xff, (px >> 8) & 0xff, px & 0xff}));
    }
  }
  return grid;
}

}  // namespace

// A shaped window is painted by the host from the page's picture: WebKit's
// own painting of an uncomposited window goes black once the page has been
// still for a while (a sleeping team), while the picture it paints for us
// stays right. Each picture is kept, so the shape is read from what was shown.
gboolean X11Backend::on_view_draw(GtkWidget* view, cairo_t* cr, gpointer data) {
  auto* sd = static_cast<SignalData*>(data);
  LinuxPlatform::Impl* im = sd->impl;
  if (im->reading_pixels) return FALSE;
  auto w = im->find(sd->label);
  if (!w || !w->shaped) return FALSE;
  const int s = im->scale_of(*w);
  const int width = gtk_widget_get_allocated_width(view);
  const int height = gtk_widget_get_allocated_height(view);
  if (width <= 0 || height <= 0) return FALSE;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * s, height * s);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return FALSE;
  }
  cairo_surface_set_device_scale(image, s, s);
  cairo_t* ic = cairo_create(image);
  im->reading_pixels = true;
  gtk_widget_draw(view, ic);
  im->reading_pixels = false;
  cairo_destroy(ic);
  cairo_save(cr);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  w->picture.reset(image, cairo_surface_destroy);
  w->picture_read = false;
  if (im->hooks.drawn) im->hooks.drawn(sd->label);
  return TRUE;
}

// The last picture painted, when that is what is asked for and it has not
// been read yet; otherwise the web view paints its last frame into a surface scaled down so each pixel
// there is one block's mean: a millisecond or two for a monitor.
Result<AlphaGrid> X11Backend::sample_alpha(std::string_view label, uint32_t cell) {
  using R = Result<AlphaGrid>;
  R result = R::failure("the event loop has stopped");
  im_.run_on_main([&] {
    auto w = im_.find(label);
    if (!w || !w->view || cell == 0) {
      result = R::failure(no_window(label).error);
      return;
    }
    GtkWidget* view = GTK_WIDGET(w->view);
    if (!gtk_widget_get_realized(view)) {
      result = R::failure("the window is not realized");
      return;
    }
    const int s = im_.scale_of(*w);
    const int width = gtk_widget_get_allocated_width(view) * s;
    const int height = gtk_widget_get_allocated_height(view) * s;
    if (width <= 0 || height <= 0) {
      result = R::failure("the window has no size yet");
      return;
    }
    cairo_surface_t* kept = w->picture.get();
    if (cell == 1 && kept && !w->picture_read && cairo_image_surface_get_width(kept) == width &&
        cairo_image_surface_get_height(kept) == height) {
      w->picture_read = true;
      result = R::of(grid_of(kept, 1));
      return;
    }
    const int cols = (width + static_cast<int>(cell) - 1) / static_cast<int>(cell);
    const int rows = (height + static_cast<int>(cell) - 1) / static_cast<int>(cell);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cols, rows);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      result = R::failure("cannot make a surface to sample into");
      return;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, static_cast<double>(s) / cell, static_cast<double>(s) / cell);
    im_.reading_pixels = true;
    gtk_widget_draw(view, cr);
    im_.reading_pixels = false;
    cairo_destroy(cr);
    AlphaGrid grid = grid_of(surface, cell);
    cairo_surface_destroy(surface);
    result = R::of(std::move(grid));
  });
  return result;
}

}  // namespace brindlow::linux_shell
