// The compiled-in permission set: which host operations a page may call, by window label and origin.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace velmora::bridge {

struct CallContext {
  std::string window;  // window label, "main"
  std::string origin;  // "velmora://localhost"; empty when the page is not on an origin
};

class Permissions {
 public:
  Permissions(std::string window, std::string origin, std::set<std::string, std::less<>> operations);

  // The main window at the app origin, with every operation of the list (core/bridge/operations).
  static const Permissions& compiledIn();
  static std::string appOrigin();

  // Whether the context is granted anything at all.
  bool grantsContext(const CallContext& ctx) const;
  bool allows(const CallContext& ctx, std::string_view operation) const;
  const std::set<std::string, std::less<>>& operations() const { return operations_; }

 private:
  std::string window_, origin_;
  std::set<std::string, std::less<>> operations_;
};

}  // namespace velmora::bridge
