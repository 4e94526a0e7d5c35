// A test fixture holding one fresh in-memory book opened as the desktop host
// opens it, with the fixed test host; a test of two windows on one book opens
// a file instead (open_book).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "db/base/testing/fixed_host.hpp"

namespace tavoro::db::test_support {

class BooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_book();
    ASSERT_TRUE(opened) << opened.error().code;
    ctx.emplace(std::move(*opened));
  }

  virtual Result<BooksContext> open_book() { return open_memory_test_books(host); }

  Connection& db() { return ctx->connection; }
  std::int64_t count(std::string_view sql) { return query_int(db(), sql); }

  std::shared_ptr<FixedHost> host = std::make_shared<FixedHost>();
  std::optional<BooksContext> ctx;
};

}  // namespace tavoro::db::test_support
