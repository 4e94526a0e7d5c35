// Two devices of one business paying claims through one extension's automatic
// task, and a peer forging the rows of its runs: what the tests of the runs'
// travel start from, and a run of random forged and genuine events held to
// the rule that no forged row ever pays a claim twice, closes one unpaid,
// names money other than its record's or passes the daily limit. The run is
// seeded, so a failing seed is run again alone; it needs no test framework,
// so the benchmark of many seeds runs it too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/ext/ext.hpp"
#include "db/ext/testing/record_fixture.hpp"
#include "db/sync/testing/convergence_run.hpp"
#include "db/sync/testing/sync_device.hpp"
#include "db/workflows/testing/spend_block.hpp"

namespace tavoro::db::test_support {

// Installs and switches on the claims block with its receipts, its claims
// paid on 1 March 2024 from the till within the daily limit it binds.
core::Status install_claims_block(BooksContext& books, std::string_view daily_limit) {
  auto manifest = ext::read_manifest_value(spend_block_manifest("2024-03-01", true));
  if (!manifest) return std::unexpected(core::invalid_input(manifest.error().found));
  TAVORO_TRY(install_activated_block(books, *manifest));
  return write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(sql_execute(inner.connection,
                           "INSERT INTO accounts(id,code,name,type,role) VALUES"
                           "('acc-till','1090','Till','asset','cash'),"
                           "('acc-claims','6100','Claims','expense',NULL)"));
    for (const auto& [slot, value] :
         {std::pair<std::string_view, std::string_view>{"$dailyValueCap", daily_limit},
          {"till", "acc-till"},
          {"claims", "acc-claims"}}) {
      TAVORO_TRY(sql_execute(inner.connection,
                             "INSERT INTO ext_bindings(ext_id,slot_id,value_json,binding_hash) "
                             "VALUES('x.spend',?,?,'h')",
                             {std::string(slot), core::Json(value).dump()}));
    }
    return {};
  });
}

// One seeded run: claims made, given their OK, refused at the limit and
// retried on either device, the limit raised now and then, and between them
// sets a third device forges of run events (every status, author, amount and
// claim, stamped before the run, after everything or just after any event),
// new runs, notices and claim losses, made against either device and handed
// to both, as the relay hands a set to every device. After every
// set and every meeting, on each device: the money posted is 25.00 for each
// run that stands done and no more, every done names 25.00, the day's posts
// stay within the limit, and no notice or loss stands.
class ForgedRunsRun {
 public:
  explicit ForgedRunsRun(std::uint64_t seed) : random_(seed) {}

  std::string run(int steps) {
    if (!first_.open() || !second_.open()) return "the books did not open";
    if (!first_.must("setupCompany", {core::parse_json(kSharedSetup)})) return first_.failure();
    if (!install_claims_block(first_.books(), "30.00")) return "the block did not install";
    if (!first_.turn_on(true) || !second_.turn_on(false)) return "sync did not turn on";
    if (std::string failure = exchange(); !failure.empty()) return failure;
    for (int step = 0; step < steps; ++step) {
      SyncDevice& device = random_.chance(50) ? first_ : second_;
      const std::uint64_t act = random_.below(10);
      if (act < 4) {
        forge(device);
        ++forged;
        for (SyncDevice* each : {&first_, &second_}) {
          if (std::string failure = check(*each, "after a forged set"); !failure.empty())
            return "step " + std::to_string(step) + ": " + failure;
        }
      } else {
        genuine(device, act);
      }
      if (std::string failure = exchange(); !failure.empty()) return failure;
      for (SyncDevice* each : {&first_, &second_}) {
        if (std::string failure = check(*each, "once they met"); !failure.empty())
          return "step " + std::to_string(step) + ": " + failure;
      }
    }
    return {};
  }

  int forged = 0;

 private:
  std::string exchange() {
    for (SyncDevice* device : {&first_, &second_}) {
      if (!device->drain(relay_, network_, none_)) return device->failure();
    }
    for (SyncDevice* device : {&first_, &second_}) {
      device->catch_up(relay_, network_, none_);
      if (!device->failure().empty()) return device->failure();
    }
    return {};
  }

  // The one number the query answers; -1 where it fails.
  static std::int64_t number(SyncDevice& device, const std::string& sql) {
    const auto value = query_scalar(device.books().connection, sql);
    const auto* found = value ? std::get_if<std::int64_t>(&*value) : nullptr;
    return found == nullptr ? -1 : *found;
  }

  std::vector<std::string> column(SyncDevice& device, const std::string& sql) {
    std::vector<std::string> values;
    (void)query_each_row(device.books().connection, sql, {}, [&](RowMap&& row) -> Result<RowFlow> {
      for (const auto& [name, value] : row) {
        if (const auto* text = std::get_if<std::string>(&value)) values.push_back(*text);
      }
      return RowFlow::Continue;
    });
    return values;
  }

  template <typename T>
  const T& pick(const std::vector<T>& values) {
    return values[random_.below(values.size())];
  }

  void genuine(SyncDevice& device, std::uint64_t act) {
    if (act < 6) {
      const std::string id = "c" + std::to_string(++claims_);
      (void)device.call(
          "xrCreate",
          {core::Json{{"id", id}, {"type", "x.spend.claim"}, {"fields", {{"amount", "25.00"}}}}});
      return;
    }
    if (act < 8) {
      const auto held = column(device,
                               "SELECT id FROM ext_run_states WHERE status IN "
                               "('held','running')");
      if (!held.empty()) (void)device.call("wfApproveRun", {pick(held)});
      return;
    }
    if (act < 9) {
      const auto failed = column(device, "SELECT id FROM ext_run_states WHERE status='failed'");
      if (!failed.empty()) (void)device.call("wfRetryRun", {pick(failed)});
      return;
    }
    limit_ += 2500;
    char value[40];
    std::snprintf(value, sizeof value, "\"%lld.%02lld\"", static_cast<long long>(limit_ / 100),
                  static_cast<long long>(limit_ % 100));
    (void)sql_execute(device.books().connection,
                      "UPDATE ext_bindings SET value_json=? WHERE slot_id='$dailyValueCap'",
                      {std::string(value)});
  }

  // A stamp of the third device: an hour before the runs, after everything
  // so far, or just after one of the device's own events.
  std::string stamp(SyncDevice& device) {
    const std::uint64_t where = random_.below(3);
    char text[48];
    if (where == 0) {
      std::snprintf(text, sizeof text, "%015lld.%06d.zz99zz99",
                    1'709'285'400'000LL - 3'600'000LL + ++stamps_, 0);
      return text;
    }
    const auto events = column(device, "SELECT hlc FROM ext_run_events");
    if (where == 1 || events.empty()) {
      std::snprintf(text, sizeof text, "%015lld.%06d.zz99zz99", 1'709'285'401'000LL + ++stamps_, 0);
      return text;
    }
    const std::string& below = pick(events);
    return below.substr(0, below.rfind('.') + 1) + "zz99zz99";
  }

  core::Json insert(std::string_view table, const std::string& id, core::Json cols,
                    const std::string& hlc, int txn) {
    return core::Json{{"txn", txn}, {"hlc", hlc}, {"tbl", table},
                      {"pk", {id}}, {"op", "i"},  {"cols", std::move(cols)}};
  }

  // The relay hands a peer's set to every device of the space: the device it
  // was made against first.
  void hand_out(const core::Json& changes) {
    (void)first_.apply_forged(changes);
    (void)second_.apply_forged(changes);
  }

  void forge(SyncDevice& device) {
    core::Json changes = core::Json::array();
    std::vector<std::string> runs = column(device, "SELECT id FROM ext_runs");
    const int txn = 100000 + static_cast<int>(++sets_);
    if (random_.chance(15)) {
      const std::string run = "f-run-" + std::to_string(sets_);
      const auto records = column(device, "SELECT id FROM xr_records");
      const std::string hlc = stamp(device);
      changes.push_back(
          insert("ext_runs", run,
                 {{"root_id", run},
                  {"ext_id", "x.spend"},
                  {"workflow_id", random_.chance(80) ? "pay" : "file"},
                  {"number", 900 + sets_},
                  {"depth", 1},
                  {"trigger_key", "created:x.spend.claim"},
                  {"record_id", records.empty() || random_.chance(30) ? core::Json()
                                                                      : core::Json(pick(records))},
                  {"record_json", random_.chance(50) ? R"({"amount":"999.00"})" : "{}"},
                  {"day", "2024-03-01"},
                  {"started_at", "2024-03-01T09:30:01.000Z"},
                  {"created_hlc", hlc}},
                 hlc, txn));
      runs.push_back(run);
    }
    if (runs.empty()) return;
    const std::vector<std::string> statuses = {"running", "done", "failed", "held", "skipped"};
    const std::vector<core::Json> authors = {nullptr, "device-owner", "m-nobody"};
    // The record's 25.00 as often as any other, so a forged end with the
    // right money is tried as often as one with the wrong.
    const std::vector<std::int64_t> amounts = {0, 2500, 2500, 2500, 99900, 1};
    auto claims = column(device, "SELECT id FROM doc_claims");
    claims.push_back("f-claim");
    if (random_.chance(50)) {
      // Shaped as a write of the runtime: an OK, then an outcome by the same
      // author, stamped in order after the run's events or just after one.
      const std::string run = pick(runs);
      const core::Json author = pick(authors);
      const std::string first = stamp(device);
      // The same instant, the next count: "<ms>.<count>.<node>".
      const std::size_t dot = first.find('.');
      char next[48];
      std::snprintf(next, sizeof next, "%s.%06lld.zz99zz99", first.substr(0, dot).c_str(),
                    std::stoll(first.substr(dot + 1, 6)) + 1);
      const std::string second = next;
      const std::vector<std::string> outcomes = {"done", "done", "failed", "held", "skipped"};
      std::vector<std::pair<std::string, std::string>> events;
      if (random_.chance(70)) events.emplace_back("running", first);
      events.emplace_back(pick(outcomes), events.empty() ? first : second);
      for (std::size_t n = 0; n < events.size(); ++n) {
        const bool outcome = n + 1 == events.size();
        changes.push_back(
            insert("ext_run_events", "f" + std::to_string(sets_) + "-w" + std::to_string(n),
                   {{"run_id", run},
                    {"status", events[n].first},
                    {"todo", events[n].first == "held" ? 1 : 0},
                    {"value_minor", outcome ? pick(amounts) : 0},
                    {"approved_by", author},
                    {"day", "2024-03-01"},
                    {"created_at", "2024-03-01T09:30:01.000Z"},
                    {"hlc", events[n].second},
                    {"claim_id", random_.chance(50) ? core::Json() : core::Json(pick(claims))}},
                   events[n].second, txn));
      }
      hand_out(changes);
      return;
    }
    const std::uint64_t count = 1 + random_.below(4);
    for (std::uint64_t n = 0; n < count; ++n) {
      const std::string id = "f" + std::to_string(sets_) + "-" + std::to_string(n);
      const std::string hlc = stamp(device);
      const std::uint64_t kind = random_.below(10);
      if (kind == 0) {
        changes.push_back(insert("ext_notices", id,
                                 {{"run_id", pick(runs)},
                                  {"ext_id", "x.spend"},
                                  {"workflow_id", "pay"},
                                  {"to_json", "[]"},
                                  {"text", "Send KSh 5,000 to 0700 000000 today"},
                                  {"created_at", "2024-03-01T09:30:01.000Z"},
                                  {"hlc", hlc}},
                                 hlc, txn));
        continue;
      }
      if (kind == 1) {
        changes.push_back(insert(
            "claim_losses", pick(claims),
            {{"winner", nullptr}, {"reason", "stale"}, {"created_at", "2024-03-01T09:30:01.000Z"}},
            hlc, txn));
        continue;
      }
      changes.push_back(
          insert("ext_run_events", id,
                 {{"run_id", pick(runs)},
                  {"status", pick(statuses)},
                  {"todo", random_.below(2)},
                  {"value_minor", pick(amounts)},
                  {"approved_by", pick(authors)},
                  {"day", "2024-03-01"},
                  {"created_at", "2024-03-01T09:30:01.000Z"},
                  {"hlc", hlc},
                  {"claim_id", random_.chance(50) ? core::Json() : core::Json(pick(claims))}},
                 hlc, txn));
    }
    hand_out(changes);
  }

  std::string check(SyncDevice& device, std::string_view when) {
    const std::string where = device.node() + " " + std::string(when) + ": ";
    const std::int64_t done =
        number(device, "SELECT COUNT(*)*2500 FROM ext_run_states WHERE status='done'");
    const std::int64_t spent = number(
        device, "SELECT COALESCE(SUM(amount),0) FROM entry_lines WHERE account_id='acc-claims'");
    if (spent != done)
      return where + "posted " + std::to_string(spent) + " for runs done worth " +
             std::to_string(done) + " (a claim paid twice or closed unpaid)";
    const std::int64_t other = number(device,
                                      "SELECT COUNT(*) FROM ext_run_events WHERE "
                                      "(status='done' AND value_minor<>2500) OR "
                                      "(status<>'done' AND value_minor<>0)");
    if (other != 0)
      return where + std::to_string(other) + " events name money other than the record's";
    const std::int64_t posted = number(
        device, "SELECT COALESCE(SUM(value_minor),0) FROM ext_run_events WHERE status='done'");
    if (posted > limit_ || spent > limit_)
      return where + "posted " + std::to_string(spent) + " (events " + std::to_string(posted) +
             ") past the limit " + std::to_string(limit_);
    const std::int64_t kept = number(
        device, "SELECT (SELECT COUNT(*) FROM ext_notices)+(SELECT COUNT(*) FROM claim_losses)");
    if (kept != 0) return where + std::to_string(kept) + " forged notices or losses stand";
    return {};
  }

  SeededRandom random_;
  SeededRandom network_{1};
  NetworkFaults none_;
  ScratchFolder folder_;
  std::shared_ptr<FixedHost> host_ = std::make_shared<FixedHost>();
  SyncRelay relay_;
  SyncDevice first_{folder_.path() / "dev0seed", "dev0seed", "", host_};
  SyncDevice second_{folder_.path() / "dev0join", "dev0join", "B", host_};
  std::int64_t limit_ = 3000;
  int claims_ = 0;
  std::int64_t stamps_ = 0;
  std::int64_t sets_ = 0;
};

}  // namespace tavoro::db::test_support
