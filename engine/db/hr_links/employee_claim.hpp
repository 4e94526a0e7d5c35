// The employee a session claims to be, set by the host for the session; the
// self-service gate links it to the user.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "db/base/books_context.hpp"

namespace tavoro::db {

// The HR session state of an open book.
struct EmployeeClaimSession {
  std::optional<std::string> session_employee_claim;
};

inline void set_session_employee_claim(BooksContext& books, std::optional<std::string> claim) {
  books.state<EmployeeClaimSession>().session_employee_claim = std::move(claim);
}

// The claimed employee; null when the session claims none.
inline const std::string* session_employee_claim(const BooksContext& books) {
  const EmployeeClaimSession* session = books.find_state<EmployeeClaimSession>();
  return session && session->session_employee_claim ? &*session->session_employee_claim : nullptr;
}

}  // namespace tavoro::db
