// Setting the dimensions of a row kept apart from its document's write: the
// tables allowed, each with its one statement, so a table name never reaches
// SQL from a caller.
#include <algorithm>
#include <string>

#include "core/result.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

struct RecordDimsTable {
  std::string_view table;
  std::string_view update;
};

constexpr RecordDimsTable kRecordDimsTables[] = {
    {"recurring_invoices",
     "UPDATE recurring_invoices SET branch_id=?,department_id=?,project_id=? WHERE id=?"},
    {"employees", "UPDATE employees SET branch_id=?,department_id=?,project_id=? WHERE id=?"},
    {"payroll_lines",
     "UPDATE payroll_lines SET branch_id=?,department_id=?,project_id=? WHERE id=?"},
    {"exits", "UPDATE exits SET branch_id=?,department_id=?,project_id=? WHERE id=?"},
};

}  // namespace

core::Status set_record_dims(BooksContext& books, std::string_view table,
                             std::string_view record_id, const core::Dims& dims) {
  const auto found = std::ranges::find(kRecordDimsTables, table, &RecordDimsTable::table);
  if (found == std::end(kRecordDimsTables)) {
    return std::unexpected(core::invalid_input(kDimensionsFixed));
  }
  TAVORO_TRY(check_dimension_ids(books, dims));
  TAVORO_TRY(sql_execute(books.connection, found->update,
                         {sql_optional_text(dims.branch), sql_optional_text(dims.department),
                          sql_optional_text(dims.project), std::string(record_id)}));
  return {};
}

}  // namespace tavoro::db
