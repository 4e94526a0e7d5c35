// The employee a session claims to be and the address the member signed in
// with, both set by the host for the session; the self-service gate links the
// claimed employee to the user only when HR invited that address.
// Only a host that serves members sets them: the books server of cloud books
// (tavoro-call's lines stand for it). The desktop program and the browser
// engine serve device books, where nobody signs in as a member and the device
// owner acts; a member's requests on cloud books go to the books server from
// either, never through their engine.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "db/base/books_context.hpp"

namespace tavoro::db {

// The HR session state of an open book.
struct EmployeeClaimSession {
  std::optional<std::string> session_employee_claim;
  std::optional<std::string> session_login_email;
};

inline void set_session_employee_claim(BooksContext& books, std::optional<std::string> claim) {
  books.state<EmployeeClaimSession>().session_employee_claim = std::move(claim);
}

inline void set_session_login_email(BooksContext& books, std::optional<std::string> email) {
  books.state<EmployeeClaimSession>().session_login_email = std::move(email);
}

// The claimed employee; null when the session claims none.
inline const std::string* session_employee_claim(const BooksContext& books) {
  const EmployeeClaimSession* session = books.find_state<EmployeeClaimSession>();
  return session && session->session_employee_claim ? &*session->session_employee_claim : nullptr;
}

// The signed-in member's address; null when the host gave none.
inline const std::string* session_login_email(const BooksContext& books) {
  const EmployeeClaimSession* session = books.find_state<EmployeeClaimSession>();
  return session && session->session_login_email ? &*session->session_login_email : nullptr;
}

}  // namespace tavoro::db
