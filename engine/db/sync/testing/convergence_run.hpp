// One seeded run of three devices sharing one business: a seed device and two
// joiners, each writing while the scheduler loses, repeats and holds back their
// messages and cuts devices off for a while; then the network heals and every
// device drains and catches up. What the run leaves is checked by the caller.
#pragma once

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/sync/testing/sync_device.hpp"
#include "db/sync/testing/sync_relay.hpp"

namespace tavoro::db::test_support {

// write() finds accounts 1000, 1020 and 4000 by code, so dropping or renumbering one leaves it
// with an empty account id.
inline constexpr std::string_view kSharedSetup = R"({
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1000", "name": "Cash on hand", "type": "asset", "role": "cash"},
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "1300", "name": "Inventory", "type": "asset", "role": "inventory"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"},
    {"code": "5000", "name": "Cost of sales", "type": "expense", "role": "costOfSales"},
    {"code": "5100", "name": "Stock adjustments", "type": "expense", "role": "stockAdjustments"},
    {"code": "6900", "name": "Bank charges", "type": "expense", "role": "transactionFees"}
  ],
  "rules": []
})";

// One line of maize flour for Example Traders, issued on `date`.
inline core::Json maize_invoice(std::string_view date) {
  // The due date is fixed, so a `date` after 2024-04-30 would give an invoice due before it was
  // issued. The extra pair of braces around the line makes "lines" an array holding one object.
  return {{"customerName", "Example Traders"},
          {"issueDate", date},
          {"dueDate", "2024-04-30"},
          {"lines",
           {{{"description", "Maize flour"},
             {"quantity", 1},
             {"unitPrice", 2'500},
             {"taxRateBps", 1'600}}}}};
}

// The sizes of one run.
struct ConvergenceShape {
  int steps = 30;
  // An upper bound, not a duration: heal() stops at the first round that finds everything settled,
  // and running out of rounds is a failure.
  int heal_rounds = 40;
  NetworkFaults faults{
      .drop_request = 10, .drop_reply = 10, .drop_page = 10, .repeat_page = 15, .hold_page = 15};
};

// A folder of its own for the run's book files, removed with it.
class ScratchFolder {
 public:
  ScratchFolder() {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array. If
    // it fails, path_ stays empty, which run() tests for.
    char pattern[] = "/tmp/tavoro-converge-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the same folder a second time. This also makes ConvergenceRun, which holds
  // one, impossible to copy or move.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The choices of a run come from one generator, so the order in which the methods draw from it is
// part of what a seed means. Adding, dropping or moving a draw changes every step after it.
class ConvergenceRun {
 public:
  explicit ConvergenceRun(std::uint64_t seed, ConvergenceShape shape = {})
      : random_(seed), shape_(shape) {
    static constexpr std::array<std::string_view, 3> kNodes = {"dev0seed", "dev0join", "dev1join"};
    // The space gives its first member no series and each joiner a letter.
    static constexpr std::array<std::string_view, 3> kSeries = {"", "B", "C"};
    // The file names must be the same in every run, because start_from_copy() copies the starting
    // books over by name. All three devices share one host.
    for (std::size_t i = 0; i < kNodes.size(); ++i) {
      devices_.push_back(
          std::make_unique<SyncDevice>(folder_.path() / (std::string(kNodes[i]) + ".sqlite3"),
                                       std::string(kNodes[i]), std::string(kSeries[i]), host_));
    }
  }

  // Sets the space up, runs the steps and heals; the first failure, or empty.
  std::string run() {
    if (folder_.path().empty()) return "no scratch folder";
    if (!start_from_copy()) return failure();
    // Failure is tested before each step, so a run stops at the first one, and healing is skipped
    // so that it cannot blur what went wrong.
    for (int step = 0; step < shape_.steps && failure().empty(); ++step) this->step();
    if (!failure().empty()) return failure();
    heal();
    return failure();
  }

  std::vector<std::unique_ptr<SyncDevice>>& devices() { return devices_; }
  SyncRelay& relay() { return relay_; }

  std::string failure() const {
    // A device's failure comes before the run's own, so failure_ is seen only when no device has
    // failed.
    for (const auto& device : devices_) {
      if (!device->failure().empty()) return device->failure();
    }
    return failure_;
  }

  // Each device's own writes, by kind, that went through.
  int written = 0;

 private:
  SyncDevice& seed() { return *devices_[0]; }

  // Every run starts where the space stands once the joiners have taken the
  // seed's books; that start is made once and its files copied for each run.
  struct StartingPoint {
    ScratchFolder folder;
    // Kept with the book files because the two belong together: the cursors stored in the books
    // are positions in this relay's feed.
    SyncRelay relay;
    std::string failure;
  };

  static const StartingPoint& starting_point() {
    // Made by the first run that asks and then shared. It is held through a pointer and not
    // destroyed, so its files stay there for later runs to copy.
    static const StartingPoint* const kMade = [] {
      auto* made = new StartingPoint;
      ConvergenceRun first(0);
      // This has to be start() and not run(): run() would come back to starting_point() while the
      // static is still being made.
      if (!first.start()) {
        made->failure = first.failure();
        return made;
      }
      // The books are closed first so that no open connection is using the files while they are
      // copied.
      for (const auto& device : first.devices_) device->close();
      std::error_code error;
      for (const auto& file : std::filesystem::directory_iterator(first.folder_.path(), error)) {
        std::filesystem::copy_file(file.path(), made->folder.path() / file.path().filename(),
                                   error);
        if (error) made->failure = "cannot copy the starting books: " + error.message();
      }
      made->relay = first.relay_;
      return made;
    }();
    return *kMade;
  }

  bool start_from_copy() {
    const StartingPoint& start = starting_point();
    // A failed setup is remembered, so each later run reports it instead of trying again.
    if (!start.failure.empty()) {
      failure_ = "the space could not be set up: " + start.failure;
      return false;
    }
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(start.folder.path(), error)) {
      // Copying comes before the devices open, since copy_file without options refuses a target
      // that already exists.
      std::filesystem::copy_file(file.path(), folder_.path() / file.path().filename(), error);
      if (error) {
        failure_ = "cannot copy the starting books: " + error.message();
        return false;
      }
    }
    relay_ = start.relay;
    for (const auto& device : devices_) {
      if (!device->open()) return false;
      const auto info = device->must("syncInfo");
      if (!info) return false;
      // These device objects are new, so each takes its place in the feed from its books. heal()
      // later compares that cursor with the relay's head.
      device->set_cursor((*info)["state"]["cursor"].get<std::uint64_t>());
    }
    return true;
  }

  // The order matters: the company, item and contacts are written before sync is turned on, then
  // the seed sends, then the joiners read. A joiner that caught up before the seed had drained
  // would find nothing in the relay.
  bool start() {
    for (const auto& device : devices_) {
      if (!device->open()) return false;
    }
    SyncDevice& first = seed();
    if (!first.must("setupCompany", {core::parse_json(kSharedSetup)})) return false;
    const auto item =
        first.must("saveStockItem",
                   {core::Json{{"name", "Maize flour 2kg"}, {"unit", "bag"}, {"price", 25'000}}});
    if (!item) return false;
    for (std::string_view name : {"Wanjiru", "Otieno", "Baraka"}) {
      if (!first.must("upsertContact", {core::Json{{"kind", "customer"}, {"name", name}}})) {
        return false;
      }
    }
    if (!first.turn_on(true)) return false;
    for (std::size_t i = 1; i < devices_.size(); ++i) {
      if (!devices_[i]->turn_on(false)) return false;
    }
    const NetworkFaults none;
    first.drain(relay_, random_, none);
    for (std::size_t i = 1; i < devices_.size(); ++i) {
      devices_[i]->catch_up(relay_, random_, none);
    }
    return failure().empty();
  }

  void step() {
    SyncDevice& device = *devices_[random_.below(devices_.size())];
    // The bands give each action its share of 100: 35 write, 20 drain, 15 pull, 10 deliver held
    // pages, 6 switch the line, 4 apply again, and the last 10 write too, so 45 in all are writes.
    // A roll of 57 pulls.
    const std::uint64_t roll = random_.below(100);
    if (roll < 35) {
      write(device);
    } else if (roll < 55) {
      device.drain(relay_, random_, shape_.faults);
    } else if (roll < 70) {
      device.pull(relay_, random_, shape_.faults);
    } else if (roll < 80) {
      device.deliver_held(random_);
    } else if (roll < 86) {
      // The same roll cuts a device off and brings it back; heal() reconnects those still offline
      // at the end.
      device.offline = !device.offline;
    } else if (roll < 90) {
      device.apply_again(random_);
    } else {
      write(device);
    }
  }

  // Expects a query of one text column, with an ORDER BY so that the same draw finds the same row
  // when a seed is replayed. No rows, a failed read and a value that is not text all come back as
  // empty, and having no rows uses up no draw.
  std::string pick(SyncDevice& device, std::string_view sql) {
    const auto rows = query_all_rows(device.books().connection, sql);
    if (!rows || rows->empty()) return std::string();
    const RowMap& row = (*rows)[random_.below(rows->size())];
    const auto* text = std::get_if<std::string>(&row.begin()->second);
    return text == nullptr ? std::string() : *text;
  }

  std::string account(SyncDevice& device, std::string_view code) {
    const auto id = query_scalar(device.books().connection, "SELECT id FROM accounts WHERE code=?",
                                 {SqlValue(std::string(code))});
    return id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id)
                                                          : std::string();
  }

  std::string day() {
    const auto two = [](std::uint64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    // The month is drawn in a statement of its own because C++ does not fix the order in which the
    // operands of + are evaluated. Days stop at 28, so February is always valid: month 2 and a
    // draw of 4 give 2024-02-05.
    const std::uint64_t month = 1 + random_.below(3);
    return "2024-" + two(month) + "-" + two(1 + random_.below(28));
  }

  // One write of the device's own; a refusal the books give (a locked period,
  // a payment above what is owed) is part of the game.
  void write(SyncDevice& device) {
    // Kind 6, the lock date, can come up only while the device is offline.
    const std::uint64_t kind = random_.below(device.offline ? 7 : 6);
    std::optional<core::Result<core::Json>> reply;
    // Between 100 and 5'099, and drawn for every kind, whether or not it is used.
    const auto amount = static_cast<std::int64_t>(100 + random_.below(5'000));
    switch (kind) {
      case 0: {
        const core::Json draft = {
            {"date", day()},
            {"memo", "Till takings"},
            {"source", "manual"},
            {"lines",
             {{{"accountId", account(device, "1000")}, {"amount", amount}},
              {{"accountId", account(device, "4000")}, {"amount", -amount}}}}};
        reply = device.call("postEntry", {draft});
        break;
      }
      case 1: {
        const std::string id = pick(device, "SELECT id FROM contacts ORDER BY id");
        if (id.empty()) return;
        // A second draw, so a contact can take the name of another one. The character added is the
        // digit in the node name: "dev1join" adds 1, and both dev0 devices add 0.
        const std::string name = pick(device, "SELECT name FROM contacts ORDER BY id");
        reply = device.call("upsertContact",
                            {core::Json{{"id", id},
                                        {"kind", "customer"},
                                        {"name", name + " " + device.node().substr(3, 1)},
                                        {"phone", "0722" + std::to_string(100'000 + amount)}}});
        break;
      }
      case 2: {
        const core::Json input = {{"customerName", "Example Traders"},
                                  {"issueDate", day()},
                                  {"dueDate", "2024-04-30"},
                                  {"lines",
                                   {{{"description", "Maize flour"},
                                     {"quantity", 1},
                                     {"unitPrice", amount},
                                     {"taxRateBps", 1'600}}}}};
        reply = device.call("createInvoice", {input});
        break;
      }
      case 3: {
        const std::string invoice =
            pick(device,
                 "SELECT id FROM invoices WHERE status IN ('issued','partially_paid') ORDER BY id");
        if (invoice.empty()) return;
        // The amount is 11 to 510, never zero. The payment date lies after every date day() can
        // give, the latest being 2024-03-28, so no payment precedes its invoice.
        reply = device.call("recordInvoicePayment", {invoice,
                                                     {{"date", "2024-03-29"},
                                                      {"moneyAccountId", account(device, "1020")},
                                                      {"amount", 1 + amount / 10}}});
        break;
      }
      case 4:
      case 5: {
        const std::string item = pick(device, "SELECT id FROM stock_items ORDER BY id");
        if (item.empty()) return;
        // The flag picks a discard; the other kind is a purchase, which alone carries a cost and
        // the account it was paid from.
        const bool sale = kind == 5;
        core::Json move = {{"itemId", item},
                           {"date", day()},
                           {"kind", sale ? "discard" : "purchase"},
                           {"quantity", 1 + static_cast<int>(random_.below(4))}};
        if (!sale) {
          move["unitCost"] = 18'000;
          move["paidFromAccountId"] = account(device, "1020");
        }
        reply = device.call("recordStockMove", {move});
        break;
      }
      default: {
        // A period locked while cut off from the others.
        static constexpr std::array<std::string_view, 4> kLocks = {"2024-01-10", "2024-01-20",
                                                                   "2024-01-31", "2024-02-10"};
        // All four dates lie within the range of day(), so later writes on this device can fall in
        // the locked period.
        reply = device.call("setLockDate", {kLocks[random_.below(kLocks.size())], nullptr});
        break;
      }
    }
    // Writes go through call() and not must(), so a refusal is left uncounted and does not end the
    // run.
    if (reply && *reply) ++written;
  }

  // Everyone back on line with a quiet network until nothing moves.
  void heal() {
    const NetworkFaults none;
    for (const auto& device : devices_) device->offline = false;
    for (int round = 0; round < shape_.heal_rounds && failure().empty(); ++round) {
      int pushed = 0;
      for (const auto& device : devices_) {
        // pushed is a running total, so the difference is what this round sent.
        const int before = device->pushed;
        device->deliver_all_held();
        device->catch_up(relay_, random_, none);
        device->drain(relay_, random_, none);
        pushed += device->pushed - before;
      }
      bool settled = pushed == 0;
      // A second pass, because a device early in the first one has not seen what later devices
      // sent. Settled means that nothing was pushed this round, nothing is pending and every
      // cursor stands at the head; a catch-up that leaves something to send back costs another
      // round.
      for (const auto& device : devices_) {
        device->catch_up(relay_, random_, none);
        const auto info = device->must("syncInfo");
        if (!info) return;
        settled = settled && (*info)["pending"] == 0 && device->cursor() == relay_.head();
      }
      if (settled) return;
    }
    if (!failure_.empty() || !failure().empty()) return;
    failure_ = "the space did not settle: feed " + std::to_string(relay_.head());
    for (const auto& device : devices_) {
      // Asked through call(), since a failure recorded by must() would hide this report in
      // failure().
      const auto info = device->call("syncInfo");
      const auto batch = device->call("syncRead");
      failure_ += "; " + device->node() + " at " + std::to_string(device->cursor()) + ", " +
                  (info ? info->dump() : "no info") + ", refused " +
                  std::to_string(device->refused) + ", next claims " +
                  (batch && batch->is_object() ? (*batch)["claims"].dump() : "none");
    }
  }

  // Declared before devices_, so that it is destroyed after them and the folder is removed once
  // the devices are gone.
  ScratchFolder folder_;
  std::shared_ptr<FixedHost> host_ = std::make_shared<FixedHost>();
  SeededRandom random_;
  ConvergenceShape shape_;
  SyncRelay relay_;
  std::vector<std::unique_ptr<SyncDevice>> devices_;
  std::string failure_;
};

}  // namespace tavoro::db::test_support
