/*
 * Turns the binding tables of the domains into one lookup from a method name to the row that holds
 * its body and its optional text form. The first lookup builds a static index by walking
 * domain_bindings, whose order decides which row wins a repeated name. Both public lookups go
 * through that index, so a body and its text form come from the same row. The index holds views
 * and pointers into the tables, not copies, so the tables must stay in place while the process
 * runs.
 */
#include "db/entry/bound_methods.hpp"

#include <nlohmann/json.hpp>
#include <unordered_map>
#include <vector>

#include "db/ai/ai.hpp"
#include "db/approvals/approvals.hpp"
#include "db/assets/assets.hpp"
#include "db/bank/bank.hpp"
#include "db/books/books.hpp"
#include "db/budgets/budgets.hpp"
#include "db/entry/assistant_alias_bindings.hpp"
#include "db/entry/assistant_bindings.hpp"
#include "db/entry/assistant_capture_bindings.hpp"
#include "db/entry/assistant_change_bindings.hpp"
#include "db/entry/assistant_check_bindings.hpp"
#include "db/entry/assistant_digest_bindings.hpp"
#include "db/entry/assistant_execute_bindings.hpp"
#include "db/entry/assistant_file_bindings.hpp"
#include "db/entry/assistant_find_bindings.hpp"
#include "db/entry/assistant_read_bindings.hpp"
#include "db/entry/assistant_report_bindings.hpp"
#include "db/entry/assistant_stock_bindings.hpp"
#include "db/entry/assistant_undo_bindings.hpp"
#include "db/entry/batch.hpp"
#include "db/entry/extension_package_bindings.hpp"
#include "db/entry/extension_report_bindings.hpp"
#include "db/entry/money_transfer_bindings.hpp"
#include "db/ext/ext.hpp"
#include "db/group/group.hpp"
#include "db/hr/hr.hpp"
#include "db/payroll/payroll.hpp"
#include "db/pos/pos.hpp"
#include "db/pos_ops/pos_ops.hpp"
#include "db/purchases/purchases.hpp"
#include "db/requests/requests.hpp"
#include "db/sales/sales.hpp"
#include "db/stock/stock.hpp"
#include "db/switching/switching.hpp"
#include "db/sync/sync.hpp"
#include "db/sync_ops/sync_apply_services.hpp"
#include "db/sync_ops/sync_ops.hpp"
#include "db/tax/tax.hpp"
#include "db/workflows/workflows.hpp"

namespace tavoro::db {
namespace {

// Drops the method name, which batch_command does not take, so that the call fits the shape of a
// bound body.
core::Result<core::Json> batch_body(BooksContext& books, std::string_view,
                                    std::span<const core::Json> args) {
  return batch_command(books, args);
}

std::span<const BindingTable> entry_bindings() {
  // Static storage matters here: the index keeps pointing at these rows after the function has
  // returned.
  static constexpr MethodBinding kBindings[] = {{"batch", batch_body}};
  // Filled once by the lambda and constant afterwards, so no later growth of the vector can
  // invalidate the returned span.
  static const std::vector<BindingTable> kTables = [] {
    std::vector<BindingTable> tables{kBindings};
    for (const BindingTable& table : assistant_read_bindings()) tables.push_back(table);
    for (const BindingTable& table : assistant_bindings()) tables.push_back(table);
    for (const BindingTable& table : assistant_change_bindings()) tables.push_back(table);
    for (const BindingTable& table : assistant_stock_bindings()) tables.push_back(table);
    for (const BindingTable& table : assistant_undo_bindings()) tables.push_back(table);
    for (const BindingTable& table : assistant_find_bindings()) tables.push_back(table);
    for (const BindingTable& table : assistant_report_bindings()) tables.push_back(table);
    for (const BindingTable& table : assistant_check_bindings()) tables.push_back(table);
    tables.push_back(assistant_capture_bindings());
    for (const BindingTable& table : assistant_execute_bindings()) tables.push_back(table);
    for (const BindingTable& table : assistant_file_bindings()) tables.push_back(table);
    for (const BindingTable& table : assistant_digest_bindings()) tables.push_back(table);
    for (const BindingTable& table : money_transfer_bindings()) tables.push_back(table);
    for (const BindingTable& table : extension_package_bindings()) tables.push_back(table);
    for (const BindingTable& table : extension_report_bindings()) tables.push_back(table);
    tables.push_back(assistant_alias_bindings());
    return tables;
  }();
  return kTables;
}

using BodyIndex = std::unordered_map<std::string_view, const MethodBinding*>;

// A name bound twice keeps its first row; the bindings test refuses the second.
BodyIndex index_bodies() {
  BodyIndex index;
  for (const DomainBindings& domain : domain_bindings()) {
    for (const BindingTable& table : domain.tables) {
      // The row is bound by reference because its address is stored; a loop copy would be gone at
      // the end of its turn. With a name in both base and entry, base is walked first, its row
      // goes in and try_emplace leaves it there.
      for (const MethodBinding& row : table) index.try_emplace(row.name, &row);
    }
  }
  return index;
}

const BodyIndex& body_index() {
  // Built on the first call and only read afterwards. A domain's binding function must not look up
  // a body while it is being gathered: that would re-enter this initialisation, which the language
  // leaves undefined.
  static const BodyIndex kIndex = index_bodies();
  return kIndex;
}

const MethodBinding* bound_row(std::string_view name) {
  const BodyIndex& index = body_index();
  const auto found = index.find(name);
  return found == index.end() ? nullptr : found->second;
}

}  // namespace

std::span<const DomainBindings> domain_bindings() {
  // The initialisers run from top to bottom on the first call, so base_bindings is gathered before
  // the others and entry_bindings last.
  static const DomainBindings kDomains[] = {
      {"base", base_bindings()},
      // The assistant's own tables; those reading other domains are the entry's.
      {"ai", ai_bindings()},
      {"approvals", approvals_bindings()},
      {"ext", ext_bindings()},
      {"workflows", workflows_bindings()},
      {"books", books_bindings()},
      {"stock", stock_bindings()},
      {"hr", hr_bindings()},
      {"payroll", payroll_bindings()},
      {"assets", assets_bindings()},
      {"sales", sales_bindings()},
      {"budgets", budgets_bindings()},
      {"purchases", purchases_bindings()},
      {"bank", bank_bindings()},
      {"switching", switching_bindings()},
      {"tax", tax_bindings()},
      {"group", group_bindings()},
      {"pos", pos_bindings()},
      {"pos_ops", pos_ops_bindings()},
      {"requests", requests_bindings()},
      {"sync", sync_bindings()},
      {"sync_apply", sync_apply_bindings()},
      {"sync_ops", sync_ops_bindings()},
      {"entry", entry_bindings()},
  };
  return kDomains;
}

void install_domain_sides() {
  // Only the side effect of the first body_index call counts here; later calls find the index
  // built and gather nothing again.
  static_cast<void>(body_index());
}

MethodBody bound_body(std::string_view name) {
  const MethodBinding* row = bound_row(name);
  return row == nullptr ? nullptr : row->body;
}

// Null covers two cases, an unbound name and a row without a text form; dispatch_head_text treats
// both alike and goes through dispatch_head.
RawMethodBody bound_raw_body(std::string_view name) {
  const MethodBinding* row = bound_row(name);
  return row == nullptr ? nullptr : row->raw;
}

}  // namespace tavoro::db
