// The head's fixed order of the eleven command groups.
#include <array>

#include <nlohmann/json.hpp>

#include "db/entry/command_group.hpp"

namespace tavoro::db {
namespace {

// In offer_to_command_groups the walk starts at the top and stops at the first group that replies
// or fails, so an earlier group wins a name that two would serve. The array's size follows from
// its entries.
constexpr std::array kCommandGroups{
    CommandGroup{"assistant, approvals, requests, rewards and exports",
                 serve_assistant_and_approvals},
    CommandGroup{"purchases, assets and payments", serve_purchases_assets_payments},
    CommandGroup{"books, tax, sales and payroll", serve_books_tax_sales_payroll},
    CommandGroup{"stock, sync, group and import", stock_sync_group_commands},
    CommandGroup{"HR directory", serve_hr_directory_commands},
    CommandGroup{"HR time and self-service", serve_hr_time_commands},
    CommandGroup{"HR cases, performance, training, safety and contracts",
                 serve_hr_people_process_commands},
    CommandGroup{"HR recruitment and exits", serve_hr_recruitment_exit_commands},
    CommandGroup{"point of sale", serve_till_commands},
    CommandGroup{"extension install and records", serve_extension_commands},
    CommandGroup{"workflow runs", serve_workflow_commands},
};

}  // namespace

// The span points at an array with static storage, so callers may keep it for as long as the
// process runs.
std::span<const CommandGroup> command_groups() {
  return kCommandGroups;
}

}  // namespace tavoro::db
