/*
 * Runs the three file commands through a real command table and grant store, with only the dialogs
 * scripted. Each test builds a call by hand, looks its handler up by name and checks the reply,
 * then the folder, the store or the recorded dialog requests. Tokens travel as they do in the
 * program: out in the JSON of `choose_file`, and back in the `x-file-token` header for a write.
 */
#include "desktop/files/files_module.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "desktop/platform/testing/scripted_file_dialogs.hpp"
#include "desktop/platform/testing/temp_folder.hpp"

namespace tavoro::desktop::files {
namespace {

using core::Json;

class FileCommands : public ::testing::Test {
 protected:
  FileCommands() { register_file_commands(commands, grants, dialogs); }

  // The lookup is dereferenced unchecked, so `name` must be one of the registered commands.
  CommandReply run(std::string_view name, CommandCall call) {
    call.name = std::string(name);
    return commands.find(name)->handler(call);
  }
  static CommandCall json_call(Json arguments, platform::HeaderList headers = {}) {
    CommandCall call;
    call.arguments = std::make_shared<const Json>(std::move(arguments));
    call.headers = std::move(headers);
    return call;
  }

  platform::testing::TempFolder folder;
  platform::testing::ScriptedFileDialogs dialogs;
  std::shared_ptr<FileGrants> grants = std::make_shared<FileGrants>();
  HostCommands commands;
};

TEST_F(FileCommands, AChosenFileIsWrittenOnceThroughItsToken) {
  dialogs.answer = std::optional(folder / "books.tavoro");
  const CommandReply chosen =
      run("choose_file", json_call({{"kind", "backup"}, {"access", "write"}}));
  ASSERT_EQ(chosen.kind, CommandReply::Kind::Json) << chosen.body;
  const Json selection = core::parse_json(chosen.body);
  EXPECT_EQ(selection["name"], "books.tavoro");
  const std::string token = selection["token"];

  CommandCall write;
  // Only `raw` is set and `arguments` stays empty, which makes the handler choose `BodyForm::Raw`.
  write.raw = RawBody{"content", {}};
  write.headers = {{"x-file-token", token}};
  EXPECT_EQ(run("write_selected_file", write).body, "null");
  EXPECT_EQ(folder.read("books.tavoro"), "content");
  // The same call is repeated unchanged, so the used token is the one thing that can make it fail.
  EXPECT_NE(run("write_selected_file", write).body.find("PERMISSION_DENIED"), std::string::npos)
      << "a token serves once";
}

TEST_F(FileCommands, AJsonBodyUsesUpTheGrantAndIsRefused) {
  const auto token = grants->add_grant(folder / "out.csv", GrantAccess::Write);
  ASSERT_TRUE(token);
  const CommandReply reply =
      run("write_selected_file",
          json_call(Json::object(), {{"x-file-token", platform::format_uuid(*token)}}));
  EXPECT_NE(reply.body.find("INVALID_INPUT"), std::string::npos) << reply.body;
  // The refusal alone would not show that the grant is gone; the count does.
  EXPECT_EQ(grants->live_count(), 0U);
}

TEST_F(FileCommands, ArgumentsAreReadBeforeAnyDialog) {
  // In turn: both required members missing, an unknown kind word, and a member the record does not
  // have.
  for (const Json& arguments : {Json::object(), Json{{"kind", "photo"}, {"access", "read"}},
                                Json{{"kind", "csv"}, {"access", "read"}, {"extra", 1}}}) {
    EXPECT_EQ(run("choose_file", json_call(arguments)).kind, CommandReply::Kind::Refused)
        << arguments.dump();
  }
  EXPECT_EQ(run("read_selected_file", json_call({{"token", 5}})).kind, CommandReply::Kind::Refused);
  // One check covers all the calls above: had any refused call reached the dialogs, its request
  // would be recorded here.
  EXPECT_TRUE(dialogs.requests.empty());
}

}  // namespace
}  // namespace tavoro::desktop::files
