/*
 * Assembles the application context from compiled-in data, throwing when the start page or the
 * icon is unusable, so a caller gets a complete context or an exception. The identity is filled
 * first because the window title and start address are built from it.
 */
#include "gui/app/context.h"

#include <stdexcept>

#include "build_config.h"
#include "gui/app/version.h"

namespace velmora::app {

extern const unsigned char kWindowIconRgba[];
extern const std::size_t kWindowIconSize;

AppContext loadContext() {
  AppContext ctx;
  ctx.identity = {build::kProduct, runningVersion(), build::kAppId, build::kScheme};
  ctx.mainWindow = {
      .label = "main",
      .title = "🧭 " + ctx.identity.product + " v" + ctx.identity.version,
      .content = ctx.identity.scheme + "://localhost/index.html",
      .width = 1280,
      .height = 800,
      .minWidth = 900,
      .minHeight = 600,
      .decorated = true,
      .resizable = true,
  };
  ctx.permissions = &bridge::Permissions::compiledIn();
  ctx.assets = assets::all();
  if (!assets::find("/index.html")) throw std::runtime_error("the embedded asset table has no /index.html");
  // The size must be checked before the pixbuf is made: gdk-pixbuf gets only dimensions and row
  // stride, so a table under 4096 bytes would be read past its end.
  if (kWindowIconSize != 32 * 32 * 4) throw std::runtime_error("the embedded window icon is not 32x32 RGBA");
  // The pixels are static: no copy, no destroy function.
  ctx.windowIcon = gdk_pixbuf_new_from_data(kWindowIconRgba, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4, nullptr,
                                            nullptr);
  if (!ctx.windowIcon) throw std::runtime_error("cannot create the window icon");
  return ctx;
}

}  // namespace velmora::app
