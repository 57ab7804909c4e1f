// The compiled-in application context: identity, main window configuration, permission set,
// asset table and default window icon.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <span>
#include <string>

#include "core/assets/asset_table.h"
#include "core/bridge/permissions.h"

namespace velmora::app {

struct Identity {
  std::string product, version, identifier, scheme;
};

struct WindowConfig {
  std::string label;
  std::string title;
  std::string content;  // address of the document
  int width, height, minWidth, minHeight;
  bool decorated, resizable;
};

struct AppContext {
  Identity identity;
  WindowConfig mainWindow;
  const bridge::Permissions* permissions;
  std::span<const assets::EmbeddedAsset> assets;
  GdkPixbuf* windowIcon;  // owned by the context
};

// Throws std::runtime_error when the compiled-in data is unusable.
AppContext loadContext();

}  // namespace velmora::app
