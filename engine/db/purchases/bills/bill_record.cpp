#include "db/purchases/bills/bill_record.hpp"

#include <nlohmann/json.hpp>

#include "core/enum_words.hpp"

namespace tavoro::db {

std::string_view bill_status_word(BillStatus status) {
  return core::enum_word(kBillStatusWords, status);
}

std::optional<BillStatus> parse_bill_status(std::string_view word) {
  return core::parse_enum_word<BillStatus>(kBillStatusWords, word);
}

core::Json purchase_dims_json(const PurchaseDims& dims) {
  const auto text = [](const std::optional<std::string>& value) {
    return value ? core::Json(*value) : core::Json(nullptr);
  };
  return core::Json{{"branchId", text(dims.branch_id)},
                    {"departmentId", text(dims.department_id)},
                    {"projectId", text(dims.project_id)}};
}

core::Result<PurchaseDims> read_purchase_dims(const core::Json&) {
  return std::unexpected(core::storage_error());
}

core::Result<PurchaseLineInput> read_purchase_line(const core::Json&) {
  return std::unexpected(core::storage_error());
}

core::Json purchase_line_json(const PurchaseLineInput&) {
  return core::Json::object();
}

core::Json purchase_lines_json(std::span<const PurchaseLineInput> lines) {
  core::Json out = core::Json::array();
  for (const PurchaseLineInput& line : lines) out.push_back(purchase_line_json(line));
  return out;
}

core::Result<CheckedPurchaseLine> check_purchase_line(const PurchaseLineInput&) {
  return std::unexpected(core::storage_error());
}

core::Result<PurchaseLinesTotals> check_purchase_lines(std::span<const PurchaseLineInput>) {
  return std::unexpected(core::storage_error());
}

core::Result<BillInput> parse_bill_input(const core::Json&) {
  return std::unexpected(core::storage_error());
}

core::Json bill_input_json(const BillInput&) {
  return core::Json::object();
}

core::Result<std::string> serialize_bill_input(const BillInput& input) {
  return bill_input_json(input).dump();
}

core::Result<core::Json> serialize_bill(const Bill&) {
  return std::unexpected(core::storage_error());
}

core::Result<Bill> get_bill(BooksContext&, std::string_view) {
  return std::unexpected(core::storage_error());
}

core::Result<std::string> next_purchase_number(BooksContext&, PurchaseNumberKind) {
  return std::unexpected(core::storage_error());
}

core::Result<std::optional<Contact>> find_or_create_supplier(BooksContext&,
                                                             std::optional<std::string_view>,
                                                             std::optional<std::string_view>) {
  return std::unexpected(core::storage_error());
}

core::Status insert_bill_lines(BooksContext&, std::string_view, const BillInput&) {
  return std::unexpected(core::storage_error());
}

}  // namespace tavoro::db
