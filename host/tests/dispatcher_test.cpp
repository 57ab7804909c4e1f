/*
 * Drives the dispatcher with small handlers in place of the real commands. A call passes the
 * permission check for its window and origin, then the handler lookup, then the handler, and
 * whatever happens comes back as one Outcome through a Reply. The fixture's handlers cover the
 * ways a call can end: answered at once, answered later, thrown out of, or never answered. Sink
 * records what arrives and on which thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/bridge/args.h"
#include "core/bridge/dispatcher.h"

using namespace velmora::bridge;

namespace {

// Collects every outcome a call produced.
struct Sink {
  // Guards both vectors, since a reply may arrive on a thread other than the test's.
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<Outcome> outcomes;
  // Parallel to outcomes: entry i is the thread that delivered outcome i.
  std::vector<std::thread::id> threads;

  // The callback keeps a plain pointer to this Sink, so the Sink must outlive every copy of the
  // Reply that can still answer.
  Reply reply(const std::string& name) {
    return Reply(name, [this](Outcome o) {
      std::lock_guard lock(mutex);
      outcomes.push_back(std::move(o));
      threads.push_back(std::this_thread::get_id());
      cv.notify_all();
    });
  }
  // The predicate also covers an answer that came before the wait began. After five seconds
  // without one, a failed outcome is returned, so the test fails instead of hanging.
  Outcome waitOne() {
    std::unique_lock lock(mutex);
    cv.wait_for(lock, std::chrono::seconds(5), [this] { return !outcomes.empty(); });
    return outcomes.empty() ? Outcome{false, nullptr, "<no reply>"} : outcomes.front();
  }
};

const CallContext kMain{"main", Permissions::appOrigin()};

class DispatcherTest : public ::testing::Test {
 protected:
  // The dispatcher is built from permissions, which therefore has to be declared before it. The
  // granted names leave out "ungranted" on purpose of the refusal test.
  DispatcherTest() : permissions("main", Permissions::appOrigin(), {"echo", "rid", "late", "throws", "silent"}),
                     dispatcher(permissions) {
    auto& r = dispatcher.registry();
    r.add("echo", [](const Call& c, Reply reply) { reply.ok({{"url", args::text(c.args, "url")}}); });
    // The handler has no error branch: a missing or mistyped argument ends it inside the args
    // helper, and the dispatcher turns that into the "invalid argument" text.
    r.add("rid", [](const Call& c, Reply reply) { reply.ok(args::unsignedInteger(c.args, "rid")); });
    // The parked copy keeps the call open after the handler returns. In "silent" the last copy
    // goes away unanswered, which itself produces the "ended without a reply" error.
    r.add("late", [this](const Call&, Reply reply) { parked.emplace(reply); });
    r.add("throws", [](const Call&, Reply) { throw std::runtime_error("boom"); });
    r.add("silent", [](const Call&, Reply) {});
    // Registered but not granted to any window.
    r.add("ungranted", [](const Call&, Reply reply) { reply.ok(true); });
  }

  // Only for commands that answer before dispatch returns. With "late" the count would be zero,
  // and the parked Reply would point to a Sink that is gone.
  Outcome call(const CallContext& ctx, const std::string& name, const json& args) {
    Sink sink;
    dispatcher.dispatch(ctx, name, args, sink.reply(name));
    EXPECT_EQ(sink.outcomes.size(), 1u) << name;
    return sink.outcomes.empty() ? Outcome{} : sink.outcomes[0];
  }

  Permissions permissions;
  Dispatcher dispatcher;
  std::optional<Reply> parked;
};

TEST_F(DispatcherTest, AnswersAGrantedCommand) {
  Outcome o = call(kMain, "echo", {{"url", "https://a.test/1/2/3.png"}});
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(o.value, json({{"url", "https://a.test/1/2/3.png"}}));
}

TEST_F(DispatcherTest, RejectsWithTheDocumentedTexts) {
  struct Case {
    CallContext ctx;
    std::string name;
    json args;
    std::string error;
  } cases[] = {
      {kMain, "nope", json::object(), "Command nope was not found"},
      {kMain, "Echo", {{"url", "x"}}, "Command Echo was not found"},  // exact, case-sensitive
      {kMain, "ungranted", json::object(), "Command ungranted is not allowed in this window"},
      {{"map_viewer", Permissions::appOrigin()}, "echo", {{"url", "x"}}, "Command echo is not allowed in this window"},
      {{"main", "http://127.0.0.1:8080"}, "echo", {{"url", "x"}}, "Command echo is not allowed in this window"},
      {{"main", ""}, "echo", {{"url", "x"}}, "Command echo is not allowed in this window"},
      // A context without grants does not learn which names exist.
      {{"main", "http://127.0.0.1:8080"}, "nope", json::object(), "Command nope is not allowed in this window"},
      {kMain, "echo", json::object(), "Command echo: invalid argument 'url': missing"},
      {kMain, "echo", {{"url", nullptr}}, "Command echo: invalid argument 'url': missing"},
      {kMain, "echo", {{"url", 42}}, "Command echo: invalid argument 'url': expected a text"},
      {kMain, "echo", json::array({1}), "Command echo: invalid argument 'args': expected an object"},
      {kMain, "rid", {{"rid", -1}}, "Command rid: invalid argument 'rid': expected an unsigned integer"},
      {kMain, "rid", {{"rid", 1.5}}, "Command rid: invalid argument 'rid': expected an unsigned integer"},
      {kMain, "rid", {{"rid", "7"}}, "Command rid: invalid argument 'rid': expected an unsigned integer"},
      {kMain, "throws", json::object(), "Command throws failed: boom"},
      {kMain, "silent", json::object(), "Command silent ended without a reply"},
  };
  // The texts are compared whole. They also fix the order of the checks: the same unknown name
  // "nope" is "not found" for the main window but "not allowed" for a foreign origin.
  for (const auto& c : cases) {
    Outcome o = call(c.ctx, c.name, c.args);
    EXPECT_FALSE(o.ok) << c.name;
    EXPECT_EQ(o.error, c.error) << c.name << " from " << c.ctx.window << " at " << c.ctx.origin;
  }
}

// JavaScript has one number type, so 7.0 must count as 7, although the JSON parser stores it as
// floating point.
TEST_F(DispatcherTest, DecodesUnsignedIntegersAsThePageSendsThem) {
  EXPECT_EQ(call(kMain, "rid", json::parse(R"({"rid": 7})")).value, 7u);
  EXPECT_EQ(call(kMain, "rid", json::parse(R"({"rid": 7.0})")).value, 7u);
  EXPECT_EQ(call(kMain, "rid", json::parse(R"({"rid": 0})")).value, 0u);
}

TEST_F(DispatcherTest, NullArgumentsMeanNone) {
  // The error names 'url', not 'args': null is treated as an empty object, while an array is
  // refused as the wrong shape.
  Outcome o = call(kMain, "echo", nullptr);
  EXPECT_EQ(o.error, "Command echo: invalid argument 'url': missing");
}

TEST_F(DispatcherTest, RepliesExactlyOnceEvenWhenAnsweredTwice) {
  Sink sink;
  dispatcher.dispatch(kMain, "late", json::object(), sink.reply("late"));
  ASSERT_TRUE(parked);
  EXPECT_TRUE(sink.outcomes.empty());  // not answered yet
  EXPECT_TRUE(parked->ok(1));
  // The result of ok and error tells whether this answer was the one accepted; later ones return
  // false and reach nobody.
  EXPECT_FALSE(parked->error("second"));
  EXPECT_FALSE(parked->ok(2));
  parked.reset();  // the last copy going away must not add an answer
  ASSERT_EQ(sink.outcomes.size(), 1u);
  EXPECT_TRUE(sink.outcomes[0].ok);
  EXPECT_EQ(sink.outcomes[0].value, 1);
}

TEST_F(DispatcherTest, AReplyFromAnotherThreadArrivesOnce) {
  Sink sink;
  dispatcher.dispatch(kMain, "late", json::object(), sink.reply("late"));
  ASSERT_TRUE(parked);
  // A copy shares the one-answer state with the original, so the call can be answered from a
  // thread the dispatcher knows nothing about.
  Reply reply = *parked;
  parked.reset();
  std::thread worker([reply] { reply.ok("from a worker"); });
  Outcome o = sink.waitOne();
  // The worker has to be joined before it goes out of scope, because destroying a joinable
  // std::thread ends the process.
  worker.join();
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.value, "from a worker");
  ASSERT_EQ(sink.threads.size(), 1u);
  // The callback runs directly on the answering thread; there is no hop back to the one that
  // dispatched.
  EXPECT_NE(sink.threads[0], std::this_thread::get_id());
}

TEST_F(DispatcherTest, ConcurrentAnswersProduceOneReply) {
  Sink sink;
  dispatcher.dispatch(kMain, "late", json::object(), sink.reply("late"));
  Reply reply = *parked;
  parked.reset();
  // Counts the ok calls that returned true. Which of the eight wins is open, so only the count is
  // checked, not the value.
  std::atomic<int> accepted{0};
  std::vector<std::thread> racers;
  for (int i = 0; i < 8; ++i)
    racers.emplace_back([reply, i, &accepted] { accepted += reply.ok(i) ? 1 : 0; });
  for (auto& t : racers) t.join();
  EXPECT_EQ(accepted.load(), 1);
  EXPECT_EQ(sink.outcomes.size(), 1u);
}

TEST(CompiledInPermissions, GrantOnlyTheMainWindowAtTheAppOrigin) {
  const Permissions& p = Permissions::compiledIn();
  for (const char* op : {"fetch_tile_bytes", "open_map_viewer", "check_app_update", "install_app_update",
                         "files.writeTextFile", "dialogs.open", "paths.documentDir", "events.emit", "opener.openUrl"})
    EXPECT_TRUE(p.allows({"main", Permissions::appOrigin()}, op)) << op;
  EXPECT_FALSE(p.allows({"map_viewer", Permissions::appOrigin()}, "fetch_tile_bytes"));
  EXPECT_FALSE(p.allows({"main", "https://maps.example"}, "fetch_tile_bytes"));
  // Origins are compared exactly: the same host with a port added is a different origin.
  EXPECT_FALSE(p.allows({"main", Permissions::appOrigin() + ":8080"}, "fetch_tile_bytes"));
  // Window-changing operations are not granted.
  EXPECT_FALSE(p.allows({"main", Permissions::appOrigin()}, "window.setTitle"));
}

}  // namespace
