// The parts of the block planner, one file each (assets and budgets; payment
// runs and files; stock transfers and journals), and the readers they share.
#pragma once

#include <optional>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/plan/change_planner.hpp"

namespace tavoro::db {

// The member `field` of `holder` as a list of at most fifty elements (an empty
// one passes); TOO_LARGE "Use at most fifty lines." otherwise.
core::Result<core::Json> require_line_list(const core::Json& holder, std::string_view field);

// The asset register as of today, and the asset's history when one is named:
// read so that a later movement of the assets makes the change stale.
core::Status read_asset_register(PlannerContext& context, std::optional<std::string_view> asset);

core::Status plan_asset_create(PlannerContext& context, const core::Json& op);
core::Status plan_asset_depreciate_period(PlannerContext& context, const core::Json& op);
core::Status plan_asset_dispose(PlannerContext& context, const core::Json& op);
core::Status plan_asset_transfer(PlannerContext& context, const core::Json& op);
core::Status plan_budget_save(PlannerContext& context, const core::Json& op);

core::Status plan_payment_run_create(PlannerContext& context, const core::Json& op);
core::Status plan_payment_run_submit(PlannerContext& context, const core::Json& op);
core::Status plan_payment_run_file(PlannerContext& context, const core::Json& op);
core::Status plan_payment_run_mark_paid(PlannerContext& context, const core::Json& op);
core::Status plan_payroll_file(PlannerContext& context, const core::Json& op);
core::Status plan_wht_itax_csv(PlannerContext& context, const core::Json& op);

core::Status plan_stock_transfer(PlannerContext& context, const core::Json& op);
core::Status plan_journal_create(PlannerContext& context, const core::Json& op);

}  // namespace tavoro::db
