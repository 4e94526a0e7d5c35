// Every write method of the registry, driven on device A of a settled pair with
// real arguments against one seeded book (the few that change something only
// on a new book, on a pair of their own): each call must change a synced row
// of A's, and once the pair has met B holds A's synced rows, every row each
// call made among them, and answers each driver's read of what it changed as A
// does. The list of write methods is the registry's (every bound method that is
// not a read); each has a driver, a declared reason it changes no synced
// record, a test of its own that shows it travelling (for what no driver on
// this pair can call), or a place in the one list of methods not yet driven;
// the lists are held exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/registry.hpp"
#include "db/entry/bound_methods.hpp"
#include "db/sync/testing/two_devices.hpp"
#include "db/sync_ops/testing/write_drivers/all_drivers.hpp"

namespace tavoro::db::test_support {
namespace {

using core::Json;

// The registry's write methods the domains serve.
std::set<std::string_view> registry_writes() {
  std::set<std::string_view> writes;
  for (const core::MethodEntry& entry : core::method_table()) {
    if (entry.kind != core::MethodKind::Read && bound_body(entry.name) != nullptr) {
      writes.insert(entry.name);
    }
  }
  return writes;
}

std::set<std::string> lines_of(const std::string& dump) {
  std::set<std::string> lines;
  std::size_t start = 0;
  while (start < dump.size()) {
    const std::size_t end = dump.find('\n', start);
    lines.insert(dump.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

TEST(RegistryWrites, EachIsDrivenDeclaredLocalOrListedAsNotYetDriven) {
  const std::set<std::string_view> writes = registry_writes();
  EXPECT_GT(writes.size(), 300u);
  std::map<std::string_view, std::string> placed;
  const auto place = [&](std::string_view method, const std::string& where) {
    EXPECT_TRUE(writes.contains(method))
        << method << " (" << where << ") is not a write method of the registry";
    const auto [first, inserted] = placed.try_emplace(method, where);
    EXPECT_TRUE(inserted) << method << " is both " << first->second << " and " << where;
  };
  for (const WriteDriver& driver : all_write_drivers()) place(driver.method, "driven");
  for (const WriteDriver& driver : new_book_drivers()) place(driver.method, "driven");
  for (const LocalWrite& local : local_writes()) {
    EXPECT_FALSE(local.reason.empty()) << local.method;
    place(local.method, "declared local");
  }
  for (const DrivenApart& apart : kDrivenApart) {
    place(apart.method, "driven apart");
    const ::testing::TestSuite* suite = nullptr;
    for (int i = 0; i < ::testing::UnitTest::GetInstance()->total_test_suite_count(); ++i) {
      const ::testing::TestSuite* each = ::testing::UnitTest::GetInstance()->GetTestSuite(i);
      if (each->name() == apart.suite) suite = each;
    }
    bool found = false;
    for (int i = 0; suite != nullptr && i < suite->total_test_count(); ++i) {
      found = found || suite->GetTestInfo(i)->name() == apart.test;
    }
    EXPECT_TRUE(found) << apart.method << " is driven apart by " << apart.suite << "." << apart.test
                       << ", which this test binary does not hold";
  }
  for (std::string_view method : kNotYetDriven) place(method, "not yet driven");
  for (std::string_view method : writes) {
    EXPECT_TRUE(placed.contains(method))
        << method
        << " changes the book and has no driver, no declared reason it changes no "
           "synced record, no test of its own, and is not listed as not yet driven";
  }
  std::size_t driven = 0;
  for (const auto& [method, where] : placed)
    if (where == "driven") ++driven;
  std::printf(
      "write methods %zu: driven %zu, driven apart %zu, declared local %zu, not yet driven %zu\n",
      writes.size(), driven, std::size(kDrivenApart), local_writes().size(),
      std::size(kNotYetDriven));
}

class RegistryWritesTravel : public TwoDeviceSyncTest {
 protected:
  // Drives each in turn on A of the pair, once it has settled, and then the
  // declared-local writes when asked; the pair meets once and B is compared.
  void drive_on_a(const std::vector<WriteDriver>& drivers, bool with_local_writes);
};

TEST_F(RegistryWritesTravel, EveryDrivenWriteOnAReachesB) {
  drive_on_a(all_write_drivers(), true);
}

TEST_F(RegistryWritesTravel, EveryWriteDrivenOnANewBookReachesB) {
  drive_on_a(new_book_drivers(), false);
}

void RegistryWritesTravel::drive_on_a(const std::vector<WriteDriver>& drivers,
                                      bool with_local_writes) {
  ASSERT_NO_FATAL_FAILURE(settle_pair("2026-03-20T09:00:00.000Z"));

  DrivenBook book(first_, *host_);
  struct Made {
    std::string_view method;
    std::set<std::string> rows;
    std::optional<ReadCall> read;
  };
  std::vector<Made> made;
  std::set<std::string> before = lines_of(synced_dump(first_.books().connection));
  for (const WriteDriver& driver : drivers) {
    SCOPED_TRACE(driver.method);
    const std::vector<Json> args = driver.args(book);
    std::set<std::string> ready = lines_of(synced_dump(first_.books().connection));
    const auto reply = first_.call(driver.method, args);
    // A driver that signs a member in does so for its own call alone.
    first_.books().session_actor.reset();
    ASSERT_TRUE(reply) << driver.method << ": " << reply.error().code << ": "
                       << reply.error().message;
    if (!driver.keep.empty()) book.keep(std::string(driver.keep), *reply);
    std::set<std::string> after = lines_of(synced_dump(first_.books().connection));
    Made one{driver.method, {}, {}};
    std::set_difference(after.begin(), after.end(), ready.begin(), ready.end(),
                        std::inserter(one.rows, one.rows.end()));
    EXPECT_TRUE(after != ready) << driver.method << " changed no synced row";
    if (driver.read) one.read = driver.read(book, *reply);
    made.push_back(std::move(one));
    before = std::move(after);
  }

  for (const LocalWrite& local : local_writes()) {
    if (!with_local_writes || !local.args) continue;
    SCOPED_TRACE(local.method);
    const std::vector<Json> args = local.args(book);
    const std::string ready = synced_dump(first_.books().connection);
    const auto reply = first_.call(local.method, args);
    first_.books().session_actor.reset();
    EXPECT_TRUE(reply) << local.method << ": " << (reply ? "" : reply.error().message);
    const std::string after = synced_dump(first_.books().connection);
    EXPECT_TRUE(after == ready) << local.method << " is declared local and changed a synced row:"
                                << first_difference(ready, after);
  }

  ASSERT_NO_FATAL_FAILURE(exchange());
  const std::set<std::string> on_a = lines_of(synced_dump(first_.books().connection));
  const std::set<std::string> on_b = lines_of(synced_dump(second_.books().connection));
  for (const Made& one : made) {
    for (const std::string& row : one.rows) {
      if (on_a.contains(row) && !on_b.contains(row)) {
        ADD_FAILURE() << one.method << " made a row B does not hold: " << row;
      }
    }
    if (!one.read) continue;
    // A read both devices refuse alike (what it read was since removed) agrees.
    const auto answer = [&](SyncDevice& device) {
      auto reply = device.call(one.read->method, one.read->args);
      if (!reply) return reply.error().code + ": " + reply.error().message;
      Json rows = reply->is_array() ? *reply : Json::array({*reply});
      for (Json& row : rows) {
        for (const std::string& member : one.read->own_members) {
          if (row.is_object()) row.erase(member);
        }
      }
      return rows.dump();
    };
    EXPECT_EQ(answer(second_), answer(first_)) << one.method << " read " << one.read->method;
  }
  expect_same_books();
}

}  // namespace
}  // namespace tavoro::db::test_support
