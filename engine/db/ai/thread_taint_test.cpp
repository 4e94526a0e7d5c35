#include "db/ai/thread_taint.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

using test_support::BooksTest;
using enum TaintSource;

class ThreadTaint : public BooksTest {
 protected:
  core::Json add(std::string_view thread, std::string_view names_json) {
    const core::Json args[] = {std::string(thread), core::parse_json(names_json)};
    const auto reply = ai_thread_taint_method(*ctx, args);
    EXPECT_TRUE(reply) << reply.error().message;
    return reply ? *reply : core::Json();
  }
  std::string stored(std::string_view thread) {
    const auto value = query_scalar(db(), "SELECT sources FROM ai_thread_state WHERE thread_id=?",
                                    {std::string(thread)});
    return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value)
                                                                : "(none)";
  }
  void sign_in(std::string id) {
    core::Actor member = core::device_owner_actor();
    member.id = std::move(id);
    ctx->session_actor = std::move(member);
  }
};

TEST_F(ThreadTaint, GrowsInFirstAddedOrderEachSourceOnce) {
  EXPECT_EQ(stored("t-1"), "(none)");
  EXPECT_EQ(add("t-1", R"(["statement"])"), core::parse_json(R"(["statement"])"));
  EXPECT_EQ(add("t-1", R"(["attachment","statement"])"),
            core::parse_json(R"(["statement","attachment"])"));
  EXPECT_EQ(add("t-1", R"(["import","import","statement"])").dump(),
            R"(["statement","attachment","import"])");
  EXPECT_EQ(stored("t-1"), R"(["statement","attachment","import"])");
  add("t-2", "[]");
  EXPECT_EQ(stored("t-2"), "[]") << "a first call with nothing still writes the row";
}

TEST_F(ThreadTaint, EachPersonKeepsTheirOwnListOfAThread) {
  add("t-1", R"(["foreign_author"])");
  sign_in("m-7");
  EXPECT_TRUE(read_thread_taint(*ctx, "t-1")->empty());
  add("t-1", R"(["import"])");
  EXPECT_EQ(read_thread_taint(*ctx, "t-1"), std::vector{Import});
  ctx->session_actor.reset();
  EXPECT_EQ(read_thread_taint(*ctx, "t-1"), std::vector{ForeignAuthor});
}

TEST_F(ThreadTaint, BadInputIsRefusedAndChangesNothing) {
  add("t-1", R"(["statement"])");
  const std::string fields = core::fields_error().message;
  const std::string length = "Enter a value within the allowed length.";
  const struct {
    core::Json thread;
    std::string_view names;
    std::string message;
  } cases[] = {
      {"t-1", R"(["statement","email"])", fields},
      {"t-1", R"(["Statement"])", fields},
      {"t-1", R"([1])", fields},
      {"t-1", R"("statement")", fields},
      {7, R"(["import"])", fields},
      {"  ", R"(["import"])", length},
      {std::string(257, 't'), R"(["import"])", length},
  };
  for (const auto& c : cases) {
    const core::Json args[] = {c.thread, core::parse_json(c.names)};
    const auto reply = ai_thread_taint_method(*ctx, args);
    ASSERT_FALSE(reply) << c.names;
    EXPECT_EQ(reply.error().code, "INVALID_INPUT");
    EXPECT_EQ(reply.error().message, c.message) << c.names;
  }
  EXPECT_EQ(stored("t-1"), R"(["statement"])");
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_thread_state"), 1);
}

TEST_F(ThreadTaint, AStoredListThatDoesNotReadIsAStorageError) {
  for (std::string_view text : {R"(["statement","mail"])", "{}", "not json"}) {
    ASSERT_TRUE(sql_execute(db(),
                            "INSERT OR REPLACE INTO ai_thread_state VALUES('device-owner','t',?)",
                            {std::string(text)}));
    const auto read = read_thread_taint(*ctx, "t");
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().code, "STORAGE_ERROR");
    EXPECT_FALSE(add_thread_taint(*ctx, "t", std::vector{Import}));
  }
}

// Inside a caller's write the addition is a nested level: the caller's failure
// takes it back.
TEST_F(ThreadTaint, RollsBackWithAFailedCaller) {
  const auto failed = write_transaction(*ctx, [](BooksContext& books) -> core::Status {
    const auto added = add_thread_taint(books, "t-1", std::vector{Statement});
    if (!added) return std::unexpected(added.error());
    return std::unexpected(core::invalid_input("later step failed"));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(stored("t-1"), "(none)");
}

}  // namespace
}  // namespace tavoro::db
