/*
 * Binds the two self-service export calls to the exporter. Each body ignores its arguments, since
 * the employee is found from the session in `books`, and turns the resulting HrFile into the reply
 * JSON. A failed export leaves through TAVORO_TRY, so no file is serialized.
 */
#include "db/hr/data_export/data_export_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/hr/data_export/data_export.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> my_data_export_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json>) {
  const HrFile file = TAVORO_TRY(export_my_data(books));
  return serialize_hr_file(file);
}

core::Result<core::Json> my_data_export_pdf_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json>) {
  const HrFile file = TAVORO_TRY(export_my_data_pdf(books));
  return serialize_hr_file(file);
}

}  // namespace

BindingTable hr_data_export_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"myDataExport", my_data_export_body},
      {"myDataExportPdf", my_data_export_pdf_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
