// One book file opened on several connections, as two windows or two processes
// hold it: each connection a books context of its own, with ids prefixed so the
// rows each writes can be told apart, on one fixed clock. For tests of two
// writers racing on one book.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/base/books_file.hpp"
#include "db/base/testing/fixed_host.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db::test_support {

class SharedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavoro-shared-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A connection of its own to the book file, whose new ids start with `prefix`.
  core::Result<BooksContext> open(std::string prefix) {
    HostIdSource ids = [prefix = std::move(prefix), n = std::make_shared<int>(0)] {
      return prefix + std::to_string(++*n);
    };
    return open_books_file((dir / "books.sqlite3").string(), fixed_clock(host), std::move(ids));
  }

  static core::Json ok(BooksContext& books, std::string_view method, std::vector<core::Json> args) {
    const auto reply = dispatch(books, method, args);
    EXPECT_TRUE(reply) << method << ": " << reply.error().message;
    return reply ? *reply : core::Json();
  }

  std::filesystem::path dir;
  std::shared_ptr<FixedHost> host = std::make_shared<FixedHost>();
};

}  // namespace tavoro::db::test_support
