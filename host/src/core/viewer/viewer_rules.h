// The external map window's rules without a display: its title, which links it shows, and where a
// new window opens.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::viewer {

inline constexpr const char* kLabel = "map_viewer";
inline constexpr const char* kDefaultTitle = "Карта точки";
inline constexpr int kWidth = 560, kHeight = 430, kMinWidth = 360, kMinHeight = 260;
inline constexpr std::size_t kTitleMaxChars = 80;

inline constexpr const char* kBadLinkText = "Некорректная ссылка карты";
inline constexpr const char* kSchemeText = "Разрешены только http/https ссылки";
inline constexpr const char* kNoHostText = "В ссылке карты нет домена";
inline constexpr const char* kHostText = "Можно открыть только Google/Yandex карты";

// Trimmed of white space at both ends, the default when nothing is left, else at most 80 characters.
std::string windowTitle(std::string_view requested);

// A listed name itself or any subdomain of it, ignoring ASCII case.
bool isAllowedHost(std::string_view host, const std::vector<std::string>& allowed);

struct LinkCheck {
  std::optional<std::string> url;  // the address to load
  std::string error;
};
LinkCheck checkLink(std::string_view url, const std::vector<std::string>& allowed);

// Work area of the main window's monitor in physical pixels, with that monitor's scale factor.
struct WorkArea {
  int x = 0, y = 0, width = 0, height = 0;
  double scale = 1;
};
struct Position {
  int x, y;
  bool operator==(const Position&) const = default;
};
// Lower-left corner with a 24 px margin, never closer than 24 px to the top; (24, 120) without a work area.
Position newWindowPosition(const std::optional<WorkArea>& area);

}  // namespace velmora::viewer
