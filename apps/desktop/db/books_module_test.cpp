/*
 * Drives the books commands as the page would, by looking up a handler by name and calling it,
 * with real book files in a temporary folder. A test first calls a helper that registers the
 * commands over a new holder, then sends JSON or raw calls and checks both the kind of reply and
 * its effect on disk. The last test registers the commands itself, because it needs a holder that
 * seals through a credential store.
 */
#include "desktop/db/books_module.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "desktop/platform/testing/memory_credential_store.hpp"
#include "desktop/platform/testing/temp_folder.hpp"

namespace tavoro::desktop {
namespace {

using core::Json;

class BooksCommands : public ::testing::Test {
 protected:
  // EXPECT does not end the test, so an unknown name gets an empty reply here instead of a call
  // through a null pointer.
  CommandReply run(std::string_view name, CommandCall call) {
    call.name = std::string(name);
    const HostCommand* command = commands.find(name);
    EXPECT_NE(command, nullptr) << name;
    return command ? command->handler(call) : CommandReply{};
  }
  static CommandCall json_call(Json arguments) {
    CommandCall call;
    call.arguments = std::make_shared<const Json>(std::move(arguments));
    return call;
  }
  // Fills the headers in twice, once inside the raw body and once on the call. The copy for the
  // body is made first, since the second use moves them away.
  static CommandCall raw_call(std::string bytes, platform::HeaderList headers) {
    CommandCall call;
    call.raw = RawBody{std::move(bytes), headers};
    call.headers = std::move(headers);
    return call;
  }
  // Starts from an empty command table and a holder with no open book, so nothing from an earlier
  // registration is left.
  void serve(std::optional<std::filesystem::path> roaming) {
    commands = HostCommands();
    register_books_commands(commands, std::make_shared<NativeBooks>(), std::move(roaming));
  }

  // Declared before the commands, so it is destroyed after them: the handlers own the holder,
  // which lets go of its book files before the folder is removed.
  platform::testing::TempFolder folder;
  HostCommands commands;
};

TEST_F(BooksCommands, DbRequestAnswersJsonBytesOrItsFailurePayload) {
  serve(folder.path());
  const CommandReply status =
      run("db_request",
          json_call({{"businessId", "shop2024"}, {"method", "status"}, {"args", Json::array()}}));
  EXPECT_EQ(status.kind, CommandReply::Kind::Json);
  EXPECT_EQ(core::parse_json(status.body)["storage"], "native");
  // Asking for the status is enough to create the book: no call made the folder or the file
  // beforehand.
  EXPECT_TRUE(
      std::filesystem::exists(folder.path() / "tavoro-books" / "shop2024" / "books.sqlite3"));

  const CommandReply image = run("db_request", json_call({{"businessId", "shop2024"},
                                                          {"method", "exportDatabase"},
                                                          {"args", Json::array()}}));
  EXPECT_EQ(image.kind, CommandReply::Kind::Bytes);
  // Sends the exported image straight back as a raw body, which covers both ways a request can
  // arrive and shows that an export is accepted by import.
  const CommandReply imported = run(
      "db_request",
      raw_call(image.body, {{"tavoro-business", "shop2024"}, {"tavoro-method", "importDatabase"}}));
  EXPECT_EQ(imported.kind, CommandReply::Kind::Json) << imported.body;

  // The envelope lacks args, so it is refused before any book is touched, and the exact payload
  // the page relies on is compared.
  const CommandReply refused =
      run("db_request", json_call({{"businessId", "shop2024"}, {"method", "status"}}));
  EXPECT_EQ(refused.kind, CommandReply::Kind::Failure);
  EXPECT_EQ(refused.body, R"({"code":"INVALID_INPUT","message":"Invalid database request"})");
}

// Both commands fail without a folder but with different codes: the engine's storage error for
// db_request, the shell's file access error for books_directory.
TEST_F(BooksCommands, WithoutADataFolderNothingOpens) {
  serve(std::nullopt);
  const CommandReply reply =
      run("db_request",
          json_call({{"businessId", "shop2024"}, {"method", "status"}, {"args", Json::array()}}));
  EXPECT_EQ(reply.kind, CommandReply::Kind::Failure);
  EXPECT_NE(reply.body.find(R"("code":"STORAGE_ERROR")"), std::string::npos);
  const CommandReply folder_reply = run("books_directory", json_call(Json::object()));
  EXPECT_EQ(
      folder_reply.body,
      R"({"code":"FILE_ACCESS","message":"Tavoro could not access this file. Check its permissions and try again."})");
}

TEST_F(BooksCommands, BooksDirectoryMakesAndNamesTheFolder) {
  // Neither level exists yet, so the command has to create the parents as well as the books
  // folder.
  serve(folder.path() / "deep" / "data");
  const CommandReply reply = run("books_directory", json_call(Json::object()));
  EXPECT_EQ(reply.kind, CommandReply::Kind::Json);
  const auto books = folder.path() / "deep" / "data" / "tavoro-books";
  // The reply is parsed before comparing, because JSON escapes characters such as the backslashes
  // of a Windows path.
  EXPECT_EQ(core::parse_json(reply.body), books.string());
  EXPECT_TRUE(std::filesystem::is_directory(books));
}

TEST_F(BooksCommands, BooksDeleteClosesTheOpenBookAndRemovesItsFolder) {
  serve(folder.path());
  const auto books = folder.path() / "tavoro-books";
  // Opens the two in turn, so that the first is closed on disk and the second is still held open
  // when the deletes begin.
  for (const char* business : {"shop2024", "farm2024"}) {
    const CommandReply opened =
        run("db_request",
            json_call({{"businessId", business}, {"method", "status"}, {"args", Json::array()}}));
    ASSERT_EQ(opened.kind, CommandReply::Kind::Json) << opened.body;
  }
  // farm2024 is the open book now; both go, the open one closed first.
  for (const char* business : {"shop2024", "farm2024"}) {
    const CommandReply deleted = run("books_delete", json_call({{"businessId", business}}));
    EXPECT_EQ(deleted.kind, CommandReply::Kind::Json) << deleted.body;
    EXPECT_FALSE(std::filesystem::exists(books / business)) << business;
  }
  // Already gone is no failure, and the holder still opens books afterwards.
  EXPECT_EQ(run("books_delete", json_call({{"businessId", "shop2024"}})).kind,
            CommandReply::Kind::Json);
  // Opening the deleted business again shows that the holder kept no stale connection to the
  // removed file.
  const CommandReply reopened =
      run("db_request",
          json_call({{"businessId", "shop2024"}, {"method", "status"}, {"args", Json::array()}}));
  EXPECT_EQ(reopened.kind, CommandReply::Kind::Json) << reopened.body;
}

TEST_F(BooksCommands, BooksDeleteRefusesAnIdThatIsNoFolderName) {
  serve(folder.path());
  // A sibling of the books folder: from there, ../keep leads exactly to it, so an id used
  // unchecked as a path would delete it.
  std::filesystem::create_directories(folder.path() / "keep");
  // A parent step, a path out of the folder, an id with a capital letter and an empty one; the
  // first and last would otherwise name a folder that holds more than one book.
  for (const char* business : {"..", "../keep", "Shop2024", ""}) {
    const CommandReply refused = run("books_delete", json_call({{"businessId", business}}));
    EXPECT_EQ(refused.kind, CommandReply::Kind::Failure) << business;
  }
  // A missing argument is Refused by the command layer, while an id of the wrong form above is a
  // Failure from the holder.
  EXPECT_EQ(run("books_delete", json_call(Json::object())).kind, CommandReply::Kind::Refused);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "keep"));
}

TEST_F(BooksCommands, TheSyncKeyIsSealedUnderTheCredentialStoresKey) {
  platform::testing::MemoryCredentialStore store;
  // Registered by hand because serve() builds a holder without sealers, and this test needs one
  // tied to its own credential store.
  commands = HostCommands();
  register_books_commands(commands,
                          std::make_shared<NativeBooks>(host_clock_now, host_new_id,
                                                        book_sealers(store, "org.tavoro.test")),
                          folder.path());
  const auto request = [&](std::string_view method, Json args) {
    return run("db_request",
               json_call({{"businessId", "shop2024"}, {"method", method}, {"args", args}}));
  };
  const Json state = {
      {"v", 1u},       {"spaceId", "space-1"}, {"businessId", "shop2024"}, {"node", "ab12cd34"},
      {"series", "A"}, {"cursor", 0u}};
  const CommandReply on = request(
      "syncTurnOn", Json::array({{{"state", state}, {"key", "c2VjcmV0"}, {"seed", false}}}));
  ASSERT_EQ(on.kind, CommandReply::Kind::Json) << on.body;

  // The key comes back in the clear as a JSON string, hence the quotes, so it was opened again
  // with the stored sealing key.
  EXPECT_EQ(request("syncKey", Json::array()).body, R"("c2VjcmV0")");
  const CommandReply image = request("exportDatabase", Json::array());
  ASSERT_EQ(image.kind, CommandReply::Kind::Bytes);
  // The export is a copy of the whole book file, so searching its bytes shows whether the key was
  // ever written there unsealed.
  EXPECT_EQ(image.body.find("c2VjcmV0"), std::string::npos);
  // Finding the sealed envelope shows that the key is in the file in sealed form; the search above
  // alone would also pass if it had not been stored at all.
  EXPECT_NE(image.body.find(R"({"v":1,"sealed":")"), std::string::npos);
}

}  // namespace
}  // namespace tavoro::desktop
