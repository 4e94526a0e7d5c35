// The method table of a command group as data: the names in the order the group
// compares them, each with its body. A row whose body has not landed yet is
// still listed, so the order stays fixed while later work fills in bodies; until
// then the group answers "not mine" for it.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/command_group.hpp"

namespace tavoro::db {

struct BooksContext;

// A command body: the reply, or the engine error that ends the call. Bodies that
// serve several names read which one they were called for.
using MethodBody = core::Result<core::Json> (*)(BooksContext& books, std::string_view method,
                                                std::span<const core::Json> args);

struct GroupMethod {
  std::string_view name;
  MethodBody body = nullptr;  // none until the method's domain lands
};

// One stretch of the comparison order: the group's own rows, or the method
// names of another table whose rows all share one body (the assistant's read
// catalogues), compared in that table's order.
struct MethodRun {
  std::span<const GroupMethod> rows;
  std::span<const std::string_view> shared_names;
  MethodBody shared_body = nullptr;
};

constexpr MethodRun own_rows(std::span<const GroupMethod> rows) {
  return MethodRun{rows, {}, nullptr};
}

constexpr MethodRun shared_rows(std::span<const std::string_view> names, MethodBody body) {
  return MethodRun{{}, names, body};
}

// A group's runs hashed by name once, so a call is not compared with every row
// before its own.
class MethodIndex {
 public:
  explicit MethodIndex(std::span<const MethodRun> runs);

  // The first run and row whose name equals `method` byte for byte: its body
  // (null when not built yet), or none when no row has the name.
  std::optional<MethodBody> recognise(std::string_view method) const;

 private:
  std::unordered_map<std::string_view, MethodBody> bodies_;
};

// Runs the recognised body; a name of no row, or of a row without a body, is
// "not mine" and nothing is read.
GroupOutcome serve_method_table(const MethodIndex& index, BooksContext& books,
                                std::string_view method, std::span<const core::Json> args);

// The comparison order of each group: 1 assistant, approvals, requests, rewards
// and exports; 2 purchases, assets and payments; 3 books, tax, sales and payroll;
// 4 stock, sync, group and import.
std::span<const MethodRun> assistant_and_approvals_method_order();
std::span<const MethodRun> purchases_assets_payments_method_order();
std::span<const MethodRun> books_tax_sales_payroll_method_order();
std::span<const MethodRun> stock_sync_group_method_order();

}  // namespace tavoro::db
