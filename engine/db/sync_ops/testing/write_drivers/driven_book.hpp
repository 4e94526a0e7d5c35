// What a driver of one write method is handed and hands back: device A of a
// settled pair, the records earlier drivers made (kept by name), and the
// arguments of its call, built against the book as it stands. A driver may call
// other methods first to set up what its call needs; the test holds only the
// call of its own method to changing a synced record.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/sync/testing/convergence_checks.hpp"
#include "db/sync/testing/sync_device.hpp"

namespace tavoro::db::test_support {

class DrivenBook {
 public:
  DrivenBook(SyncDevice& device, FixedHost& host) : device_(device), host_(host) {}

  SyncDevice& device() { return device_; }
  // The clock both devices read, for a driver whose call needs time to pass.
  FixedHost& host() { return host_; }

  // The reply of a call made to set up a driver's own; a refusal fails the test.
  core::Json must(std::string_view method, std::vector<core::Json> args = {}) {
    auto reply = device_.call(method, std::move(args));
    EXPECT_TRUE(reply) << method << ": " << (reply ? "" : reply.error().message);
    return reply ? std::move(*reply) : core::Json();
  }

  // The reply an earlier driver kept under `name`, null when none did.
  const core::Json& kept(const std::string& name) const {
    static const core::Json kNone;
    const auto found = kept_.find(name);
    return found == kept_.end() ? kNone : found->second;
  }
  // The id of what an earlier driver kept under `name`.
  core::Json id(const std::string& name) const {
    const core::Json& reply = kept(name);
    return reply.is_object() ? reply.value("id", core::Json()) : reply;
  }
  void keep(std::string name, core::Json reply) { kept_[std::move(name)] = std::move(reply); }

  // The one cell the query reads, as text.
  std::string text(const std::string& sql) { return cells_text(device_.books().connection, sql); }

 private:
  SyncDevice& device_;
  FixedHost& host_;
  std::map<std::string, core::Json> kept_;
};

// A read whose reply on B must equal A's once the pair has met.
struct ReadCall {
  std::string method;
  std::vector<core::Json> args;
  // Members of the reply's records that say what this device alone may do with
  // them (who tells KRA an answer), which differ between devices by design.
  std::vector<std::string> own_members = {};
};

struct WriteDriver {
  std::string_view method;
  // The arguments of the call; setup calls it needs are made here.
  std::function<std::vector<core::Json>(DrivenBook&)> args;
  // The name its reply is kept under for later drivers, when it is.
  std::string_view keep = {};
  // The read of what it changed, when one exists.
  std::function<std::optional<ReadCall>(DrivenBook&, const core::Json& reply)> read = {};
};

// A write method that changes no synced record, with why; with arguments, the
// test calls it and holds it to changing no synced row.
struct LocalWrite {
  std::string_view method;
  std::string_view reason;
  std::function<std::vector<core::Json>(DrivenBook&)> args = {};
};

}  // namespace tavoro::db::test_support
