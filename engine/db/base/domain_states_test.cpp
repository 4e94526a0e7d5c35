/*
 * Checks that a books context holds one state per type, made on first use, and that the state
 * follows the context through nested writes and a move. WriteLog is both a state and a set of
 * write hooks: events records what it was told, while kept stands for the data that a rollback
 * cuts back. A body refuses its level by returning an error, and the tests then compare the log
 * with the calls expected for that nesting.
 */
#include "db/base/domain_states.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "db/base/books_context.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

using DomainStatesTest = test_support::BooksTest;

struct TillCount {
  int value = 0;
};
struct RunCount {
  int value = 0;
};

TEST_F(DomainStatesTest, OneStatePerTypeCreatedOnFirstUseAndKeptAcrossNestedCalls) {
  EXPECT_EQ(ctx->find_state<TillCount>(), nullptr);
  TillCount& till = ctx->state<TillCount>();
  EXPECT_EQ(till.value, 0);
  till.value = 3;
  EXPECT_EQ(ctx->find_state<TillCount>(), &till);
  EXPECT_EQ(ctx->find_state<RunCount>(), nullptr) << "a type of the same shape is another state";
  ctx->state<RunCount>().value = 7;

  // Both levels succeed, so the single increment on top of 3 stays and the value ends at 4.
  ASSERT_TRUE(write_transaction(*ctx, [&till](BooksContext& outer) -> Status {
    EXPECT_EQ(&outer.state<TillCount>(), &till);
    return write_transaction(outer, [&till](BooksContext& inner) -> Status {
      EXPECT_EQ(&inner.state<TillCount>(), &till);
      ++inner.state<TillCount>().value;
      return {};
    });
  }));
  EXPECT_EQ(till.value, 4);
  EXPECT_EQ(ctx->state<RunCount>().value, 7);
}

TEST_F(DomainStatesTest, StatesMoveWithTheContext) {
  TillCount& till = ctx->state<TillCount>();
  till.value = 5;
  BooksContext moved(std::move(*ctx));
  // Destroying the source first shows that the state does not live inside the context object it
  // was made through.
  ctx.reset();
  EXPECT_EQ(moved.find_state<TillCount>(), &till) << "the state stays where it was";
  EXPECT_EQ(moved.state<TillCount>().value, 5);
  EXPECT_EQ(moved.find_state<RunCount>(), nullptr);
}

// Records what the base tells a state about the writes, and cuts its own log
// back as a level that added to it rolls back.
struct WriteLog final : DomainStateHooks {
  std::vector<std::string> events;
  std::vector<std::string> kept;
  std::vector<std::uint32_t> depths_at_end;

  void outermost_write_begun(BooksContext& books) override {
    events.push_back("begun at depth " + std::to_string(books.write_depth));
  }
  // The mark is the length of kept as the level opens. It comes back in write_level_undone, so
  // kept may only grow in between: resizing a shorter list would add empty strings.
  std::size_t write_level_begun() const override { return kept.size(); }
  void write_level_undone(std::size_t mark) override {
    events.push_back("undone to " + std::to_string(mark));
    kept.resize(mark);
  }
  void outermost_write_ended(BooksContext& books, bool rolled_back) override {
    events.push_back(rolled_back ? "ended rolled back" : "ended committed");
    depths_at_end.push_back(books.write_depth);
  }
};

const core::EngineError kRefused = core::invalid_input("The body refuses");

TEST_F(DomainStatesTest, WriteHooksSeeTheOutermostWriteAndEachLevelThatRollsBack) {
  WriteLog& log = ctx->state<WriteLog>();
  ASSERT_TRUE(write_transaction(*ctx, [](BooksContext& outer) -> Status {
    outer.state<WriteLog>().kept.push_back("outer");
    EXPECT_FALSE(write_transaction(outer, [](BooksContext& inner) -> Status {
      inner.state<WriteLog>().kept.push_back("inner");
      return std::unexpected(kRefused);
    }));
    return write_transaction(outer, [](BooksContext& inner) -> Status {
      inner.state<WriteLog>().kept.push_back("kept");
      return {};
    });
  }));
  // The outer level marks 0 and adds one entry, so the refused inner level marks 1 and is cut back
  // to 1. The second inner level also marks 1, but it commits and is never undone.
  EXPECT_EQ(log.events,
            (std::vector<std::string>{"begun at depth 0", "undone to 1", "ended committed"}));
  EXPECT_EQ(log.kept, (std::vector<std::string>{"outer", "kept"}));

  log.events.clear();
  EXPECT_FALSE(write_transaction(*ctx, [](BooksContext& outer) -> Status {
    outer.state<WriteLog>().kept.push_back("lost");
    return std::unexpected(kRefused);
  }));
  // Two entries survived the first write, so this level marks 2 and only "lost" goes.
  EXPECT_EQ(log.events,
            (std::vector<std::string>{"begun at depth 0", "undone to 2", "ended rolled back"}));
  EXPECT_EQ(log.kept, (std::vector<std::string>{"outer", "kept"}));
  EXPECT_EQ(log.depths_at_end, (std::vector<std::uint32_t>{0, 0})) << "outside any write";
}

TEST_F(DomainStatesTest, AStateFirstUsedInsideALevelIsNotCutBackWithIt) {
  EXPECT_FALSE(write_transaction(*ctx, [](BooksContext& outer) -> Status {
    outer.state<WriteLog>().kept.push_back("made inside");
    return std::unexpected(kRefused);
  }));
  // The state did not exist when the level opened, so it has no mark to be cut back to and saw no
  // begin; it still hears the end.
  const WriteLog& log = ctx->state<WriteLog>();
  EXPECT_EQ(log.kept, std::vector<std::string>{"made inside"});
  EXPECT_EQ(log.events, std::vector<std::string>{"ended rolled back"});
}

}  // namespace
}  // namespace tavoro::db
