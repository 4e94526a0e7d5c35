// The book's activity as the rewards programme hears of it: the book's lineage
// and a few counts of what it has done. Reads only.
#pragma once

#include <cstdint>
#include <string>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

struct RewardsActivity {
  std::string lineage;
  std::int64_t draft_invoices = 0;
  std::int64_t signed_invoices = 0;
  std::int64_t statement_imports = 0;
  std::int64_t reconciliations = 0;
  std::int64_t payroll_dry_runs = 0;

  bool operator==(const RewardsActivity&) const = default;
};

// INVALID_INPUT "Set up this book first" while the book has no lineage.
core::Result<RewardsActivity> read_rewards_activity(BooksContext& books);

core::Json rewards_activity_json(const RewardsActivity& activity);

// rewardsActivity.
BindingTable rewards_activity_bindings();

}  // namespace tavoro::db
