// Rewards payouts kept as suppliers' bills: each approved payout of a batch
// becomes one draft bill of its payee's supplier, its two parts two lines, and
// the tax withheld from it a withholding election. The payout reference is the
// bill's supplier number, so importing a payout again finds its bill.
#pragma once

#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMostRewardsPayouts = 500;

// One approved payout as the programme hands it over.
struct RewardPayout {
  std::string external_reference;
  std::string supplier_reference;
  std::string date;
  std::string currency;
  core::Amount gross = 0;
  core::Amount withholding = 0;
  core::Amount net = 0;
  core::Amount acquisition = 0;
  core::Amount service_cost = 0;
  std::string memo;

  bool operator==(const RewardPayout&) const = default;
};

// Which supplier contact a payee is paid as, and the code withheld from it.
struct RewardsPayee {
  std::string supplier_reference;
  std::string contact_id;
  std::string withholding_code;

  bool operator==(const RewardsPayee&) const = default;
};

struct RewardsBillImport {
  std::vector<RewardPayout> bills;
  std::vector<RewardsPayee> payees;
  std::string acquisition_account_id;
  std::string service_account_id;

  bool operator==(const RewardsBillImport&) const = default;
};

struct RewardsImportedBill {
  std::string external_reference;
  std::string bill_id;
  bool created = false;  // false: an earlier import made it

  bool operator==(const RewardsImportedBill&) const = default;
};

// The argument of importRewardsBills: the input check, then the record (the
// payouts' unknown keys ignored, everyone else's refused).
core::Result<RewardsBillImport> read_rewards_bill_import(const core::Json& argument);

// "Tavoro Rewards import", a line feed, and the payout as compact JSON in the
// payout's key order: what a later import compares a bill's notes with.
core::Result<std::string> rewards_import_notes(const RewardPayout& payout);

// The write: each payout's bill found or made, in input order, and the audit
// event; `seen` holds the references met so far. Inside the caller's write.
core::Result<std::vector<RewardsImportedBill>> import_rewards_bills(
    BooksContext& books, std::span<const RewardPayout> payouts,
    std::span<const RewardsPayee> payees, const std::string& acquisition_account_id,
    const std::string& service_account_id, std::set<std::string>& seen);

core::Json rewards_imported_bills_json(std::span<const RewardsImportedBill> bills);

// importRewardsBills.
BindingTable rewards_bills_bindings();

}  // namespace tavoro::db
