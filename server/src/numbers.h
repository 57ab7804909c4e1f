// Numbers read from the network and from the configuration: a value counts only when the whole
// text is ASCII digits (no sign, no spaces, no trailing junk) and the number lies in range.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace velmora::server {

template <class T>
std::optional<T> parseDecimal(std::string_view text, T min, T max) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace velmora::server
