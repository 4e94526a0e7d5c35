/*
 * Exercises routing, argument reading and reply building without an event loop. The Routing
 * fixture takes its permissions from the generated context and uses a task runner that holds work
 * until run_all, so a test can look at the state between routing a call and running its task. Each
 * test adds its own small handlers to an empty command set, which keeps the replies predictable.
 */
#include "desktop/lib/host_commands.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "desktop/lib/command_table.hpp"
#include "desktop/lib/testing/manual_task_runner.hpp"

namespace tavoro::desktop {
namespace {

CommandCall json_call(std::string name, core::Json arguments = core::Json::object(),
                      std::string window = "main") {
  return CommandCall{std::move(name),
                     std::move(window),
                     std::make_shared<const core::Json>(std::move(arguments)),
                     std::nullopt,
                     {}};
}

class Routing : public ::testing::Test {
 protected:
  // Copies the permissions out of a temporary host context, so the generated configuration must
  // build for any of these tests to run.
  Routing() : permissions(*build_host_context(generated::generated_context_data())->permissions) {}

  // Suits only calls answered before invoke_handler returns. The responder writes to a local
  // variable, so a task that ran later would write to one that no longer exists.
  std::optional<CommandReply> call(CommandCall command) {
    std::optional<CommandReply> reply;
    invoke_handler(commands, permissions, tasks, std::move(command),
                   [&reply](CommandReply r) { reply = std::move(r); });
    return reply;
  }

  HostCommands commands;
  CommandPermissions permissions;
  testing::ManualTaskRunner tasks;
};

TEST_F(Routing, OnlyCommandsOfTheTableOrThePluginsCanBeAdded) {
  auto body = [](const CommandCall&) { return CommandReply::null(); };
  EXPECT_TRUE(commands.add("app_version", CommandRun::AtOnce, body));
  EXPECT_FALSE(commands.add("app_version", CommandRun::AtOnce, body));
  EXPECT_TRUE(commands.add("plugin:updater|check", CommandRun::AsTask, body));
  // Names are matched by exact spelling: App_version fails although app_version was accepted
  // above.
  for (std::string_view name : {"download_chunk", "upload_begin", "App_version", "shell_exec"}) {
    EXPECT_FALSE(commands.add(std::string(name), CommandRun::AtOnce, body)) << name;
  }
  // Two of the seven attempts succeeded, so the failed ones, the duplicate included, left nothing
  // behind.
  EXPECT_EQ(commands.names().size(), 2U);
}

TEST_F(Routing, RefusesUnservedNamesAndWindowsWithoutThePermission) {
  commands.add("app_version", CommandRun::AtOnce,
               [](const CommandCall&) { return CommandReply::json_text("\"0.3.0\""); });
  // None of these names was added, so each call ends at the look-up and never reaches the
  // permission check.
  for (std::string_view name : {"download_chunk", "upload_chunk", "APP_VERSION", "first_paint"}) {
    const auto reply = call(json_call(std::string(name)));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, CommandReply::Kind::Refused) << name;
    EXPECT_EQ(reply->refusal, Refusal::UnknownCommand) << name;
  }
  // The command is served, so only the window label can cause this refusal; the same call from
  // main succeeds on the next line but one.
  const auto other_window = call(json_call("app_version", core::Json::object(), "settings"));
  EXPECT_EQ(other_window->refusal, Refusal::NotPermitted);
  EXPECT_EQ(call(json_call("app_version"))->body, "\"0.3.0\"");
}

TEST_F(Routing, TasksAnswerLaterAndAThrowingCommandStillAnswers) {
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void and could not become a CommandHandler.
  commands.add("open_external", CommandRun::AsTask,
               [](const CommandCall&) -> CommandReply { throw std::runtime_error("boom"); });
  // Declared here, and not through call(), because it must still exist when run_all lets the
  // responder write to it.
  std::optional<CommandReply> reply;
  invoke_handler(commands, permissions, tasks, json_call("open_external"),
                 [&reply](CommandReply r) { reply = std::move(r); });
  EXPECT_FALSE(reply) << "the handler waited for a task";
  tasks.run_all();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->kind, CommandReply::Kind::Refused);
  EXPECT_EQ(reply->refusal, Refusal::Failed);
}

TEST(CommandArguments, MissingOrIllTypedArgumentsAreTheShellsRefusalNamingTheArgument) {
  const CommandCall call = json_call("open_external", {{"url", 42}});
  const auto url = text_argument(call, "url");
  ASSERT_FALSE(url);
  EXPECT_EQ(url.error().refusal, Refusal::BadArgument);
  EXPECT_EQ(url.error().body, "Command open_external: argument url must be text.");
  // The default argument object is empty, so this takes the missing-member path, while 42 above
  // took the wrong-type path.
  EXPECT_FALSE(text_argument(json_call("open_external"), "url"));
  EXPECT_EQ(*text_argument(json_call("open_external", {{"url", "https://a.b"}}), "url"),
            "https://a.b");
  EXPECT_FALSE(raw_body(call));
}

// The first header is stored with capitals and found in lower case. The trailing 0x01 makes the
// second count as absent, while the tab in the third is allowed.
TEST(CommandArguments, RawHeadersCountOnlyWhenPrintable) {
  const RawBody body{"bytes",
                     {{"Tavoro-Business", "abcdefgh"},
                      {"tavoro-mime", "text/plain\x01"},
                      {"tavoro-entry", "a\tb"}}};
  EXPECT_EQ(body.header("tavoro-business"), "abcdefgh");
  EXPECT_FALSE(body.header("tavoro-mime"));
  EXPECT_EQ(body.header("tavoro-entry"), "a\tb");
  EXPECT_FALSE(body.header("tavoro-method"));
}

// The body is the error's JSON itself, and the kind is Failure, which keeps it apart from the
// shell's plain-text refusals.
TEST(CommandReplies, FailuresCarryTheDesktopErrorPayload) {
  const CommandReply reply = CommandReply::failure(desktop_error(DesktopErrorCode::Unavailable));
  EXPECT_EQ(reply.kind, CommandReply::Kind::Failure);
  EXPECT_EQ(
      reply.body,
      R"({"code":"UNAVAILABLE","message":"Tavoro could not check for updates. It will try again later."})");
}

}  // namespace
}  // namespace tavoro::desktop
