// One book file opened on several connections, as two windows or two processes
// hold it: each connection a books context of its own, with ids prefixed so the
// rows each writes can be told apart, on one fixed clock. For tests of two
// writers racing on one book. OnBookFile puts a fixture built on BooksTest on
// such a file, for the writes whose books take that fixture's setting up.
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
#include "db/base/testing/books_fixture.hpp"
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

// The fixture `Base` (BooksTest or one built on it) with its book in a file of
// its own: its `ctx` is the first window, another_window() opens a second on
// the same file, with the same clock and ids counted on from the same host.
template <class Base>
class OnBookFile : public Base {
 protected:
  Result<BooksContext> open_book() override {
    char pattern[] = "/tmp/tavoro-shared-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return std::unexpected(core::storage_error());
    dir_ = pattern;
    return another_window();
  }

  void TearDown() override {
    Base::TearDown();
    this->ctx.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  Result<BooksContext> another_window() {
    return open_books_file((dir_ / "books.sqlite3").string(), fixed_clock(this->host),
                           counting_ids(this->host));
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace tavoro::db::test_support
