// The operation list, the handlers the application registers and the page bridge script's wrappers
// name the same operations; the permission set is made from the list.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "core/bridge/operations.h"
#include "core/bridge/permissions.h"
#include "gui/app/application.h"

using namespace velmora;

namespace {

using Names = std::set<std::string>;

Names listed(bool wrappedOnly) {
  Names names;
  for (const bridge::Operation& operation : bridge::operations())
    if (!wrappedOnly || operation.pageWrapper) names.emplace(operation.name);
  return names;
}

// Every operation name the page script sends: invoke('<name>', …) and withBytes('<name>', …).
Names pageScriptNames() {
  std::ifstream in(VELMORA_BRIDGE_MAIN_SCRIPT);
  EXPECT_TRUE(in) << VELMORA_BRIDGE_MAIN_SCRIPT;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const std::regex call(R"((?:invoke|withBytes)\(\s*'([^']+)')");
  Names names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
    names.emplace((*it)[1]);
  return names;
}

TEST(OperationList, HasNoDuplicateName) {
  std::size_t count = bridge::operations().size();
  EXPECT_EQ(listed(false).size(), count);
}

TEST(OperationList, IsWhatTheApplicationRegisters) {
  app::Application application(app::Options{});
  application.registerOperations();
  const auto registered = application.dispatcher().registry().names();
  EXPECT_EQ(Names(registered.begin(), registered.end()), listed(false));
}

TEST(OperationList, IsThePermissionSet) {
  const auto& granted = bridge::Permissions::compiledIn().operations();
  EXPECT_EQ(Names(granted.begin(), granted.end()), listed(false));
}

TEST(OperationList, MarksExactlyTheOperationsThePageScriptWraps) {
  const Names sent = pageScriptNames();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent, listed(true));
}

}  // namespace
