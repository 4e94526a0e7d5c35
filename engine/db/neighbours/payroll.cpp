// The employee-record redaction of replies, waiting for the employee records.
#include "db/neighbours/payroll.hpp"

namespace tavoro::db {

core::Status redact_reply(core::Json&, BooksContext&) {
  return {};
}

}  // namespace tavoro::db
