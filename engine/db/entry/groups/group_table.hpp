// The method order of a command group as data: only the names, in the order the
// group compares them. Bodies come from the domains' bindings; a name no domain
// binds yet stays listed, so the order never moves, and the group answers "not
// mine" for it.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/entry/command_group.hpp"

namespace tavoro::db {

struct BooksContext;

// One stretch of a group's comparison order: method names compared in order
// (the group's own, or the names of a catalogue compared at its place).
using MethodNames = std::span<const std::string_view>;

// A group's names hashed once, each with the body a domain binds to it (none
// while its domain has not landed), so a call is not compared with every name
// before its own.
class MethodIndex {
 public:
  explicit MethodIndex(std::span<const MethodNames> order);

  // The body bound to `method` when the group lists it byte for byte (null when
  // no domain binds it yet), or none when the group does not list it.
  std::optional<MethodBody> recognise(std::string_view method) const;

 private:
  std::unordered_map<std::string_view, MethodBody> bodies_;
};

// Runs the recognised body; a name of no row, or of a row without a body, is
// "not mine" and nothing is read.
GroupOutcome serve_method_table(const MethodIndex& index, BooksContext& books,
                                std::string_view method, std::span<const core::Json> args);

// The names of an order one after another, as the group compares them.
std::vector<std::string_view> names_in_order(std::span<const MethodNames> order);

// The comparison order of each group: 1 assistant, approvals, requests, rewards
// and exports; 2 purchases, assets and payments; 3 books, tax, sales and payroll;
// 4 stock, sync, group and import; 5 the HR directory; 6 HR time and
// self-service; 7 HR cases, performance, training, safety and contracts; 8 HR
// recruitment and exits; 9 the till; 10 extension install and records.
std::span<const MethodNames> assistant_and_approvals_method_order();
std::span<const MethodNames> purchases_assets_payments_method_order();
std::span<const MethodNames> books_tax_sales_payroll_method_order();
std::span<const MethodNames> stock_sync_group_method_order();
std::span<const MethodNames> hr_directory_method_order();
std::span<const MethodNames> hr_time_method_order();
std::span<const MethodNames> hr_people_process_method_order();
std::span<const MethodNames> hr_recruitment_exit_method_order();
std::span<const MethodNames> till_method_order();
std::span<const MethodNames> extension_method_order();
std::span<const MethodNames> workflow_method_order();

}  // namespace tavoro::db
