// One device of a shared space, as the interface's runner drives its engine:
// a book file of its own, every call through the engine entry, the drain that
// reads the outbox and pushes it (acknowledging what the space took, and after a
// refusal applying the newer sets and ruling the claims before sending again),
// and the feed followed in order however the pages arrive.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/local_meta_keys.hpp"
#include "core/stable_id.hpp"
#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/synced_tables.hpp"
#include "db/base/testing/fixed_host.hpp"
#include "db/entry/entry.hpp"
#include "db/sync/apply/apply.hpp"
#include "db/sync/testing/sync_relay.hpp"
#include "db/sync/testing/test_sealer.hpp"

namespace tavoro::db::test_support {

inline constexpr std::string_view kSpaceKey = "c2VjcmV0";
inline constexpr int kPushAttempts = 8;
inline constexpr int kCatchUpPages = 64;

inline core::Json space_state(std::string_view node, std::string_view series) {
  return core::Json{{"v", 1u},      {"spaceId", "space-1"}, {"businessId", "duka2024"},
                    {"node", node}, {"series", series},     {"cursor", 0u}};
}

// The space's member list as its service keeps it: every member who signed
// in on a device of the space, with their role and grants, handed with each
// set a device applies as the interface hands the list its team screens read.
inline core::Json& space_members() {
  static core::Json members = core::Json::array();
  return members;
}

// The list names a member once under each role they signed in with, keeping
// every grant seen of them in it.
inline void note_space_member(const core::Actor& actor) {
  const core::Json role = actor.role ? core::Json(*actor.role) : core::Json();
  for (core::Json& known : space_members()) {
    if (known["id"] != actor.id || known["role"] != role) continue;
    for (const std::string& grant : actor.permissions) {
      if (std::find(known["grants"].begin(), known["grants"].end(), grant) == known["grants"].end())
        known["grants"].push_back(grant);
    }
    return;
  }
  space_members().push_back(
      core::Json{{"id", actor.id}, {"role", role}, {"grants", actor.permissions}});
}

class SyncDevice {
 public:
  SyncDevice(std::filesystem::path file, std::string node, std::string series,
             std::shared_ptr<FixedHost> host)
      : file_(std::move(file)),
        node_(std::move(node)),
        series_(std::move(series)),
        host_(std::move(host)) {}

  // Opens (or reopens) the book file; ids start with the node so no two
  // devices make the same one.
  bool open() {
    books_.reset();
    HostIdSource ids = [prefix = node_ + "-", n = std::make_shared<int>(0)] {
      return prefix + std::to_string(++*n);
    };
    auto opened = open_books_file(file_.string(), fixed_clock(host_), std::move(ids));
    if (!opened) return fail("open: " + opened.error().message);
    books_.emplace(std::move(*opened));
    // Each device seals the space key under a key of its own, as each host does.
    set_meta_sealer(*books_, test_meta_sealer(node_));
    return true;
  }

  void close() { books_.reset(); }

  core::Result<core::Json> call(std::string_view method, std::vector<core::Json> args = {}) {
    if (books_->session_actor) note_space_member(*books_->session_actor);
    return dispatch(*books_, method, args);
  }

  // The answer of a call that must succeed; a refusal is this device's failure.
  std::optional<core::Json> must(std::string_view method, std::vector<core::Json> args = {}) {
    auto reply = call(method, std::move(args));
    if (!reply) {
      fail(std::string(method) + ": " + reply.error().code + ": " + reply.error().message);
      return std::nullopt;
    }
    return std::move(*reply);
  }

  // Turns sharing on, naming the device `label` where one is given.
  bool turn_on(bool seed, std::string_view label = {}) {
    core::Json argument{{"state", space_state(node_, series_)}, {"key", kSpaceKey}, {"seed", seed}};
    if (!label.empty()) argument["label"] = label;
    return must("syncTurnOn", {std::move(argument)}).has_value();
  }

  // Sends everything pending, as far as the network lets it. False when the
  // drain ended early (cut off, a message lost, or still refused).
  bool drain(SyncRelay& relay, SeededRandom& random, const NetworkFaults& faults) {
    int attempts = 0;
    while (failure_.empty()) {
      const auto batch = must("syncRead");
      if (!batch) return false;
      if (batch->is_null()) return true;
      if ((*batch)["ops"].empty()) {
        if (!must("syncAck", {(*batch)["through"]})) return false;
        continue;
      }
      if (offline) return false;
      if (random.chance(faults.drop_request)) return false;
      const std::string batch_id =
          node_ + "-" + core::stable_id((*batch)["ops"].dump() + (*batch)["claims"].dump());
      const PushReply reply = relay.push(node_, batch_id, (*batch)["ops"], (*batch)["claims"]);
      if (random.chance(faults.drop_reply)) return false;
      if (reply.ok) {
        ++pushed;
        if (!must("syncAck", {(*batch)["through"]})) return false;
        continue;
      }
      ++refused;
      if (++attempts > kPushAttempts) return false;
      catch_up(relay, random, faults);
      if (!must("syncRule")) return false;
    }
    return false;
  }

  // Reads the feed after the cursor until it reaches the head or stops moving.
  void catch_up(SyncRelay& relay, SeededRandom& random, const NetworkFaults& faults) {
    for (int page = 0; page < kCatchUpPages && failure_.empty() && !offline; ++page) {
      const std::uint64_t before = cursor_;
      if (!random.chance(faults.drop_page)) receive(relay.since(cursor_).batches);
      if (cursor_ >= relay.head() || cursor_ == before) return;
    }
  }

  // A page asked for now; it may be lost, repeated or held back to arrive later.
  void pull(SyncRelay& relay, SeededRandom& random, const NetworkFaults& faults) {
    if (offline || random.chance(faults.drop_page)) return;
    RelayPage page = relay.since(cursor_);
    if (random.chance(faults.repeat_page)) held_.push_back(page);
    if (random.chance(faults.hold_page)) {
      held_.push_back(std::move(page));
      return;
    }
    receive(page.batches);
  }

  // A page held back earlier, delivered now.
  void deliver_held(SeededRandom& random) {
    if (offline || held_.empty()) return;
    const std::size_t index = random.below(held_.size());
    const RelayPage page = std::move(held_[index]);
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(index));
    receive(page.batches);
  }

  void deliver_all_held() {
    while (!held_.empty() && failure_.empty()) {
      const RelayPage page = std::move(held_.front());
      held_.erase(held_.begin());
      receive(page.batches);
    }
  }

  // Buffers what is above the cursor and applies the front in feed order.
  void receive(const std::vector<RelayBatch>& batches) {
    for (const RelayBatch& batch : batches) {
      if (batch.seq > cursor_) buffer_.emplace(batch.seq, batch);
    }
    while (failure_.empty() && !buffer_.empty() && buffer_.begin()->first == cursor_ + 1) {
      const RelayBatch batch = buffer_.begin()->second;
      buffer_.erase(buffer_.begin());
      auto applied = call("syncApply", {apply_argument(batch)});
      if (!applied && applied.error().code == "PERIOD_LOCKED") {
        // Another device posted into a period this one locked while they were
        // apart: the owner, told so, reopens the books to take it in.
        if (!must("setLockDate", {nullptr, "Taking in another device's entries"})) return;
        ++reopened;
        applied = call("syncApply", {apply_argument(batch)});
      }
      if (!applied) {
        fail("syncApply of set " + std::to_string(batch.seq) + " from " + batch.device + ": " +
             applied.error().code + ": " + applied.error().message + "\n" + summary(batch));
        return;
      }
      cursor_ = batch.seq;
      applied_.push_back(batch);
    }
  }

  // A set applied before, sent again (a runner restarted before the space
  // heard of it): it must change nothing.
  void apply_again(SeededRandom& random) {
    if (applied_.empty()) return;
    const RelayBatch& batch = applied_[random.below(applied_.size())];
    const auto reply = must("syncApply", {apply_argument(batch)});
    if (reply && (*reply)["applied"] != 0) {
      fail("set " + std::to_string(batch.seq) + " applied twice: " + reply->dump());
    }
  }

  // A set from a third device, as a peer holding the space's key could send it:
  // the counts it answers, or this device's failure.
  core::Json apply_forged(core::Json ops) {
    const auto reply = must("syncApply", {core::Json{{"ops", std::move(ops)},
                                                     {"claims", core::Json::array()},
                                                     {"cursor", cursor_},
                                                     {"resolver", 6u},
                                                     {"members", space_members()}}});
    return reply ? *reply : core::Json(failure_);
  }

  // The set's changes as "table op key" lines and its claims, to read a failure by.
  static std::string summary(const RelayBatch& batch) {
    std::string text;
    for (const core::Json& op : batch.ops) {
      text += "  " + op["tbl"].get<std::string>() + " " + op["op"].get<std::string>() + " " +
              op["pk"].dump() + " txn " + op["txn"].dump() + " " + op["hlc"].get<std::string>() +
              "\n";
    }
    return text + "  claims " + batch.claims.dump();
  }

  static core::Json apply_argument(const RelayBatch& batch) {
    return core::Json{{"ops", batch.ops},
                      {"claims", batch.claims},
                      {"cursor", batch.seq},
                      {"resolver", 6u},
                      {"members", space_members()}};
  }

  bool fail(std::string why) {
    if (failure_.empty()) failure_ = node_ + ": " + std::move(why);
    return false;
  }

  BooksContext& books() { return *books_; }
  const std::string& node() const { return node_; }
  const std::string& failure() const { return failure_; }
  std::uint64_t cursor() const { return cursor_; }
  void set_cursor(std::uint64_t cursor) { cursor_ = cursor; }

  bool offline = false;
  int pushed = 0;
  int refused = 0;
  int reopened = 0;

 private:
  std::filesystem::path file_;
  std::string node_;
  std::string series_;
  std::shared_ptr<FixedHost> host_;
  std::optional<BooksContext> books_;
  std::uint64_t cursor_ = 0;
  std::map<std::uint64_t, RelayBatch> buffer_;
  std::vector<RelayPage> held_;
  std::vector<RelayBatch> applied_;
  std::string failure_;
};

// A stamp of a third device, node "zz99zz99", a second after the fixed host's
// time and `step` milliseconds on.
inline std::string third_device_stamp(int step) {
  char text[40];
  std::snprintf(text, sizeof text, "%015lld.%06d.zz99zz99", 1'709'285'401'000LL + step, 0);
  return text;
}

// A stamp of the third device `ms` milliseconds from `hlc`'s, counter
// `counter`: one just after (or before) a stamp the space holds.
inline std::string stamp_from(const std::string& hlc, long long ms, int counter) {
  char text[40];
  std::snprintf(text, sizeof text, "%015lld.%06d.zz99zz99", std::stoll(hlc.substr(0, 15)) + ms,
                counter);
  return text;
}

// An insert of one row keyed by its id, stamped and numbered by `step`.
inline core::Json third_device_insert(std::string_view table, std::string_view id, core::Json cols,
                                      int step) {
  return core::Json{{"txn", step}, {"hlc", third_device_stamp(step)}, {"tbl", table}, {"pk", {id}},
                    {"op", "i"},   {"cols", std::move(cols)}};
}

// Every row of the book's synced tables, the columns each device works out for
// itself left out, table by table with the rows sorted: equal on every device
// once the space has converged.
inline std::string synced_dump(Connection& connection) {
  std::string text;
  for (const SyncTable& table : synced_tables()) {
    const auto info = query_all_rows(connection, "SELECT name FROM pragma_table_info(?)",
                                     {SqlValue(std::string(table.name))});
    if (!info) return "cannot read " + std::string(table.name);
    std::string columns;
    for (const RowMap& column : *info) {
      const std::string& name = std::get<std::string>(column.at("name"));
      if (table.is_local(name)) continue;
      if (!columns.empty()) columns += " || '|' || ";
      columns += "quote(" + quote_identifier(name) + ")";
    }
    if (columns.empty()) continue;
    std::string sql = "SELECT " + columns + " AS r FROM " + quote_identifier(table.name);
    const auto rows = query_all_rows(connection, sql + " ORDER BY r");
    if (!rows) return "cannot read " + std::string(table.name);
    for (const RowMap& row : *rows) {
      const std::string& line = std::get<std::string>(row.at("r"));
      if (table.name == "meta") {
        // The keys a device keeps to itself.
        const std::size_t end = line.find("'|", 1);
        if (core::local_only_meta_key(line.substr(1, end == std::string::npos ? 0 : end - 1)))
          continue;
      }
      text.append(table.name).append(": ").append(line).append("\n");
    }
  }
  return text;
}

}  // namespace tavoro::db::test_support
