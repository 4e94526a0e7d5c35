// The member list of an HR warning, for records that keep warnings as read back.
#pragma once

#include "core/arg_record.hpp"
#include "db/hr/employees/hr_warning.hpp"

namespace tavoro::db {

constexpr auto record_fields(core::RecordTag<HrWarning>) {
  using R = HrWarning;
  using core::member;
  return core::fields(
      member<&R::code, core::as_text>("code"), member<&R::text, core::as_text>("text"),
      member<&R::law, core::as_text>("law"), member<&R::overridable, core::as_bool>("overridable"));
}

}  // namespace tavoro::db
