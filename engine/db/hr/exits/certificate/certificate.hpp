// The certificate of service a leaver is given: the employer, the employee,
// the dates of continuous employment, the jobs held and, when asked for, the
// wages at exit, with whether the law asks for one at this length of service.
// Reading it changes nothing; issuing it fixes the day it was given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/documents/hr_file.hpp"
#include "db/hr/exits/exits.hpp"

namespace tavoro::db {

struct CertificateInput {
  std::string exit_id{};
  bool include_wages = false;
};

struct CertificateJob {
  std::string title{};
  std::string from{};  // both days included
  std::string to{};

  bool operator==(const CertificateJob&) const = default;
};

struct CertificateData {
  std::string employer_name{};
  std::string employer_postal_address{};
  std::string employee_name{};
  std::string start_date{};
  std::vector<CertificateJob> jobs{};
  std::string usual_place_of_work{};
  std::string end_date{};
  std::optional<core::Amount> wages{};
  bool required = false;
  std::optional<std::string> note{};

  bool operator==(const CertificateData&) const = default;
};

// {exitId, includeWages}, both required, nothing else: the input check, then
// the record.
core::Result<CertificateInput> read_certificate_input(const core::Json& argument);

// HR_FORBIDDEN without hr.view, or without payroll.view when the wages are
// asked for, before anything is read. Any exit status gives one.
core::Result<CertificateData> certificate_of_service(BooksContext& books,
                                                     const CertificateInput& input);

core::Json serialize_certificate_data(const CertificateData& data);

// "certificate-<exit id>.pdf"; the wages line names the book's currency.
core::Result<HrFile> certificate_of_service_pdf(BooksContext& books, const CertificateInput& input);

// issueCertificate: the first issue date stands; a draft or cancelled exit has
// none ("Submit the exit before issuing its certificate"). The exit as HR
// sees it.
core::Result<Exit> issue_certificate(BooksContext& books, std::string_view exit_id,
                                     std::string_view note);

}  // namespace tavoro::db
