// Command dispatch without a display: permission, exact-name lookup, argument errors, one reply.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/permissions.h"

namespace velmora::bridge {

using json = nlohmann::json;

struct Outcome {
  bool ok = false;
  json value;         // when ok
  std::string error;  // plain text otherwise
};

// The answer to one call. Copies share one state: the first ok()/error() wins, later ones are ignored,
// and if the last copy goes away unanswered the call is rejected, so the page never waits forever.
// May be answered from any thread; the sink is responsible for reaching the main loop.
class Reply {
 public:
  using Sink = std::function<void(Outcome)>;
  Reply(std::string command, Sink sink);

  bool ok(json value = nullptr) const;  // false when already answered
  bool error(std::string text) const;
  bool answered() const;
  const std::string& command() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct Call {
  const CallContext& context;
  const std::string& name;
  const json& args;  // always an object
};

using Handler = std::function<void(const Call&, Reply)>;

class Registry {
 public:
  void add(std::string name, Handler handler);
  const Handler* find(std::string_view name) const;
  std::size_t size() const { return handlers_.size(); }
  std::vector<std::string> names() const;  // in order

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
};

class Dispatcher {
 public:
  explicit Dispatcher(const Permissions& permissions);

  Registry& registry() { return registry_; }
  const Registry& registry() const { return registry_; }

  // Runs on the thread that owns the handlers (the main loop); handlers may answer later.
  void dispatch(const CallContext& ctx, const std::string& name, const json& args, Reply reply) const;

 private:
  const Permissions& permissions_;
  Registry registry_;
};

// Texts shared by every command.
std::string notAllowedText(std::string_view name);
std::string notFoundText(std::string_view name);
std::string invalidArgumentText(std::string_view name, std::string_view arg, std::string_view reason);

}  // namespace velmora::bridge
