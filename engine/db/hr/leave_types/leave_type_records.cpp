#include "db/hr/leave_types/leave_types.hpp"

namespace tavoro::db {

core::Result<LeaveTypeInput> read_leave_type_row(const RowMap&) {
  return std::unexpected(core::storage_error());
}

core::Result<std::vector<LeaveTypeInput>> list_leave_types(BooksContext&) {
  return std::vector<LeaveTypeInput>{};
}

core::Result<LeaveTypeInput> load_leave_type(BooksContext&, std::string_view) {
  return std::unexpected(core::not_found("Leave type not found"));
}

core::Result<LeaveTypeInput> read_leave_type_input(const core::Json&) {
  return std::unexpected(core::storage_error());
}

core::Json leave_type_to_json(const LeaveTypeInput&) {
  return core::Json::object();
}

core::Json leave_types_to_json(const std::vector<LeaveTypeInput>&) {
  return core::Json::array();
}

core::Json leave_pay_tiers_to_json(const std::vector<LeavePayTier>&) {
  return core::Json::array();
}

std::uint32_t pay_bps_at(const LeaveTypeInput&, std::uint32_t) {
  return 10'000;
}

core::Status require_override_note(const std::vector<HrWarning>&,
                                   const std::optional<std::string>&) {
  return {};
}

core::Result<HrEmployee> load_leave_employee(BooksContext&, std::string_view) {
  return std::unexpected(core::not_found("Employee not found"));
}

core::Result<LeaveTypeInput> save_leave_type(BooksContext&, const LeaveTypeInput& input) {
  return input;
}

core::Status seed_pack_leave_types(BooksContext&) {
  return {};
}

core::Status write_seed_leave_types(BooksContext&) {
  return {};
}

}  // namespace tavoro::db
