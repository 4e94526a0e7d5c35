// The command groups: each serves the methods of its own table and answers "not
// mine" for every other name. The dispatcher head offers a request to the eleven
// groups in a fixed order and the first group that recognises the method runs it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

struct BooksContext;

// A failure carries the engine error; a success carries the reply, or nothing
// when the method is not the group's (nothing was read or written then).
using GroupOutcome = core::Result<std::optional<core::Json>>;

using CommandGroupFn = GroupOutcome (*)(BooksContext& books, std::string_view method,
                                        std::span<const core::Json> args);

struct CommandGroup {
  std::string_view name;
  CommandGroupFn serve;
};

// The eleven groups in the order the head tries them.
std::span<const CommandGroup> command_groups();

// Group 1: assistant, approvals, requests, rewards and exports.
GroupOutcome serve_assistant_and_approvals(BooksContext& books, std::string_view method,
                                           std::span<const core::Json> args);

// Group 2: purchases, assets and payments, with company settings and period close.
GroupOutcome serve_purchases_assets_payments(BooksContext& books, std::string_view method,
                                             std::span<const core::Json> args);

// Group 3: books, tax, sales and payroll (with the batch of calls).
GroupOutcome serve_books_tax_sales_payroll(BooksContext& books, std::string_view method,
                                           std::span<const core::Json> args);

// Group 4: stock, sync, group and import (with the meta methods).
GroupOutcome stock_sync_group_commands(BooksContext& books, std::string_view method,
                                       std::span<const core::Json> args);

// Group 5: the HR directory (the release of new payment details so far).
GroupOutcome serve_hr_directory_commands(BooksContext& books, std::string_view method,
                                         std::span<const core::Json> args);

// Group 6: HR time and self-service (the HR pay feed so far).
GroupOutcome serve_hr_time_commands(BooksContext& books, std::string_view method,
                                    std::span<const core::Json> args);

// Group 7: HR cases, performance, training, safety and contracts.
GroupOutcome serve_hr_people_process_commands(BooksContext& books, std::string_view method,
                                              std::span<const core::Json> args);

// Group 8: HR recruitment and exits (the safety duties so far).
GroupOutcome serve_hr_recruitment_exit_commands(BooksContext& books, std::string_view method,
                                                std::span<const core::Json> args);

// Group 9: the till (stock batches and the point of sale).
GroupOutcome serve_till_commands(BooksContext& books, std::string_view method,
                                 std::span<const core::Json> args);

// Group 10: extension install and records (the installed extensions so far).
GroupOutcome serve_extension_commands(BooksContext& books, std::string_view method,
                                      std::span<const core::Json> args);

// Group 11: workflow runs.
GroupOutcome serve_workflow_commands(BooksContext& books, std::string_view method,
                                     std::span<const core::Json> args);

}  // namespace tavoro::db
