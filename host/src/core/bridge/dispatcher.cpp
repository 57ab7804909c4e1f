/*
 * Takes a named call through permission, lookup and argument shape to its handler, and turns a
 * refusal or an exception into an error on the same Reply. The dispatcher and the handler hold
 * copies of that Reply, and the atomic flag in their shared State settles which answer reaches the
 * sink. Permissions are held by reference and must outlive the Dispatcher.
 */
#include "core/bridge/dispatcher.h"

#include <atomic>

#include "core/bridge/args.h"

namespace velmora::bridge {

struct Reply::State {
  std::string command;
  Sink sink;
  std::atomic<bool> answered{false};

  bool send(Outcome outcome) {
    // The exchange sets the flag and reads its old value in one step, so of two threads answering
    // together just one goes on to the sink.
    if (answered.exchange(true)) return false;
    if (sink) sink(std::move(outcome));
    return true;
  }
  ~State() {
    if (!answered.load()) send({false, nullptr, "Command " + command + " ended without a reply"});
  }
};

Reply::Reply(std::string command, Sink sink) : state_(std::make_shared<State>()) {
  state_->command = std::move(command);
  state_->sink = std::move(sink);
}

bool Reply::ok(json value) const { return state_->send({true, std::move(value), {}}); }
bool Reply::error(std::string text) const { return state_->send({false, nullptr, std::move(text)}); }
bool Reply::answered() const { return state_->answered.load(); }
const std::string& Reply::command() const { return state_->command; }

// Adding a name again replaces its handler.
void Registry::add(std::string name, Handler handler) { handlers_[std::move(name)] = std::move(handler); }

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  out.reserve(handlers_.size());
  for (const auto& entry : handlers_) out.push_back(entry.first);
  return out;
}

const Handler* Registry::find(std::string_view name) const {
  auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : &it->second;
}

std::string notAllowedText(std::string_view name) {
  return "Command " + std::string(name) + " is not allowed in this window";
}
std::string notFoundText(std::string_view name) { return "Command " + std::string(name) + " was not found"; }
std::string invalidArgumentText(std::string_view name, std::string_view arg, std::string_view reason) {
  return "Command " + std::string(name) + ": invalid argument '" + std::string(arg) + "': " + std::string(reason);
}

Dispatcher::Dispatcher(const Permissions& permissions) : permissions_(permissions) {}

void Dispatcher::dispatch(const CallContext& ctx, const std::string& name, const json& args, Reply reply) const {
  // A context without any grant learns nothing about which names exist.
  const Handler* handler = permissions_.grantsContext(ctx) ? registry_.find(name) : nullptr;
  // With a grant, a registered name outside the permission set is refused here, while an
  // unregistered one goes on to the not-found text.
  if (!permissions_.grantsContext(ctx) || (handler && !permissions_.allows(ctx, name))) {
    reply.error(notAllowedText(name));
    return;
  }
  if (!handler) {
    reply.error(notFoundText(name));
    return;
  }
  static const json kEmpty = json::object();
  if (!args.is_null() && !args.is_object()) {
    reply.error(invalidArgumentText(name, "args", "expected an object"));
    return;
  }
  // Call holds references to the caller's objects, so a handler that answers later must copy what
  // it needs before it returns.
  const json& a = args.is_object() ? args : kEmpty;
  try {
    (*handler)(Call{ctx, name, a}, reply);
  } catch (const ArgError& e) {
    // Without effect if the handler had answered before it threw.
    reply.error(invalidArgumentText(name, e.arg, e.reason));
  } catch (const std::exception& e) {
    reply.error("Command " + name + " failed: " + e.what());
  } catch (...) {
    reply.error("Command " + name + " failed");
  }
}

}  // namespace velmora::bridge
