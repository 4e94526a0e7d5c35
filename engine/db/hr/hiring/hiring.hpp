// From a written offer to a hire: the offer a candidate still in the running is
// given (saved as a draft, sent, then accepted or declined), the offer letter
// printed from it, and the hire of a candidate who accepted, which makes the
// employee with a draft contract, files the offer letter and the CV among the
// new employee's documents, starts onboarding and fills the opening once its
// last place is taken.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/documents/hr_file.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/recruitment/recruitment.hpp"

namespace tavoro::db {

inline constexpr std::string_view kOfferLetterTitle = "Offer of employment";

// "Permanent", "Fixed term", ... "Internship", "Apprenticeship", "Probationary".
std::string_view employment_kind_label(EmploymentKind kind);

// ---- the offer letter --------------------------------------------------------------

// What the letter is written from. The pay line is printed only with a pay text.
struct OfferLetterFacts {
  std::string company_name{};
  std::string letter_date{};
  std::string candidate_name{};
  std::string opening_title{};
  JobOffer offer{};
  std::optional<std::string> pay_text{};
};

std::vector<std::string> offer_letter_lines(const OfferLetterFacts& facts);

// The letter of the candidate's offer, dated the day it was sent (today before
// then), the pay printed only when a salary is given. "No company", "Write the
// offer first"; the money formatter's error.
core::Result<std::vector<std::string>> render_offer_letter(
    BooksContext& books, const Candidate& candidate, const JobOpening& opening,
    const std::optional<core::Amount>& printed_salary);

// The letter as a PDF in the HR layout, named after the stem.
HrFile offer_letter_pdf(std::string_view stem, std::span<const std::string> lines);

// ---- offer writes (inside the caller's write transaction) ---------------------------

// Stores the offer as a draft again, forgetting when it was sent and answered.
core::Result<Candidate> write_job_offer(BooksContext& books, const JobOfferInput& input,
                                        std::string_view now);
// Marks it sent and moves the candidate to the offer stage unless already there.
core::Result<Candidate> write_offer_sent(BooksContext& books, std::string_view today,
                                         std::string_view candidate_id, std::string_view stage);
// Records the answer; a refusal rejects the candidate, keeping the offer declined.
core::Result<Candidate> write_offer_response(BooksContext& books, const OfferResponse& response,
                                             std::string_view today);

// ---- the commands -----------------------------------------------------------------------

// Each purges expired candidates first, then checks and writes in one write.
core::Result<Candidate> save_job_offer(BooksContext& books, const JobOfferInput& input);
core::Result<Candidate> send_job_offer(BooksContext& books, std::string_view candidate_id);
core::Result<Candidate> record_offer_response(BooksContext& books, const OfferResponse& response);

// The letter of the candidate's offer with its pay, for a caller with payroll.view.
core::Result<HrFile> offer_letter_file(BooksContext& books, std::string_view candidate_id);

struct HireCandidateResult {
  Candidate candidate{};
  std::string employee_id{};
  std::vector<HrWarning> warnings{};
};

// Makes the candidate whose offer was accepted an employee: see the steps in
// the implementation. Nothing of a refused hire stays but the purge.
core::Result<HireCandidateResult> hire_candidate(BooksContext& books,
                                                 const HireCandidateInput& input);

core::Json serialize_hire_candidate_result(const HireCandidateResult& result);

}  // namespace tavoro::db
