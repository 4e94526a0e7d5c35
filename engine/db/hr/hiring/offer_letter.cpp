// The offer letter: the terms of an offer as the candidate reads and signs them.
#include <array>
#include <cstddef>
#include <string>

#include "core/money_text.hpp"
#include "core/result.hpp"
#include "db/base/text_util.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/paper_money.hpp"
#include "db/hr/hiring/hiring.hpp"

namespace tavoro::db {
namespace {

// Indexed by the numeric value of EmploymentKind, so the order here must match the enum, and a new
// kind needs its label at the same position.
constexpr std::array<std::string_view, 7> kKindLabels{"Permanent",   "Fixed term", "Casual",
                                                      "Part time",   "Internship", "Apprenticeship",
                                                      "Probationary"};

// The terms as typed, one line per line feed, a carriage return before it
// dropped, and nothing after a final line feed.
void add_term_lines(std::vector<std::string>& lines, std::string_view terms) {
  std::size_t from = 0;
  // For "a\r\nb" the first pass finds the feed at 2, cuts "a\r" down to "a" and goes on from 3;
  // the second finds no feed and adds "b". Empty lines between feeds are kept, and empty terms add
  // nothing.
  while (from < terms.size()) {
    const std::size_t feed = terms.find('\n', from);
    std::string_view line = terms.substr(from, feed == std::string_view::npos ? feed : feed - from);
    // A carriage return is dropped only when a feed follows it; one at the very end of the text
    // stays.
    if (!line.empty() && line.back() == '\r' && feed != std::string_view::npos) {
      line.remove_suffix(1);
    }
    lines.emplace_back(line);
    // Needed before the step below: npos + 1 wraps to 0 and would start the text over without end.
    if (feed == std::string_view::npos) break;
    from = feed + 1;
  }
}

}  // namespace

// Gives the wording for the printed letter; the stored name of a kind comes from
// contract_kind_name. The view points at a string literal, so it stays valid after the call.
std::string_view employment_kind_label(EmploymentKind kind) {
  return kKindLabels[static_cast<std::size_t>(kind)];
}

// Builds the letter from the facts alone, with no access to the books, so the same facts give the
// same lines. Each empty string is a blank line on the page, and an optional term that is missing
// leaves out its whole line.
std::vector<std::string> offer_letter_lines(const OfferLetterFacts& facts) {
  const JobOffer& offer = facts.offer;
  std::vector<std::string> lines{
      facts.company_name,
      "",
      "Date: " + facts.letter_date,
      "To: " + facts.candidate_name,
      "",
      "Offer of employment: " + facts.opening_title,
      "",
      "We are pleased to offer you the position of " + facts.opening_title +
          " on the following terms.",
      "",
      "Type of employment: " + std::string(employment_kind_label(offer.contract_kind)),
      "Start date: " + offer.start_date};
  if (offer.end_date) lines.push_back("End date: " + *offer.end_date);
  // The pay arrives already formatted. Without it the letter is still complete, only with no pay
  // line.
  if (facts.pay_text) lines.push_back("Basic pay: " + *facts.pay_text + " a month");
  // A stored 0 is treated like no value, so the letter never says "Probation: 0 months". The test
  // also ensures there is a value to read in the next line.
  if (offer.probation_months.value_or(0) != 0) {
    lines.push_back("Probation: " + std::to_string(*offer.probation_months) + " months");
  }
  if (offer.notice_days.value_or(0) != 0) {
    lines.push_back("Notice: " + std::to_string(*offer.notice_days) + " days");
  }
  // Trimming here only decides whether there is anything to print; terms of nothing but white
  // space add neither the blank line nor any text.
  if (!trim_white_space(offer.terms).empty()) {
    lines.emplace_back();
    add_term_lines(lines, offer.terms);
  }
  lines.emplace_back();
  lines.emplace_back(
      "A written contract with the full particulars of employment follows on "
      "acceptance.");
  if (offer.respond_by) {
    lines.push_back("Please let us know your answer by " + *offer.respond_by + ".");
  }
  lines.emplace_back();
  lines.push_back("For " + facts.company_name);
  lines.emplace_back();
  lines.emplace_back("Accepted by the candidate: ____________________   Date: __________");
  return lines;
}

// Pay is printed only if the caller hands it in as printed_salary; the salary inside the
// candidate's offer is not consulted. The caller thus decides whether the letter shows pay.
core::Result<std::vector<std::string>> render_offer_letter(
    BooksContext& books, const Candidate& candidate, const JobOpening& opening,
    const std::optional<core::Amount>& printed_salary) {
  const Company company = TAVORO_TRY(require_company(books));
  if (!candidate.offer) return std::unexpected(core::invalid_input("Write the offer first"));
  OfferLetterFacts facts{.company_name = company.name,
                         .letter_date = "",
                         .candidate_name = candidate.input.name,
                         .opening_title = opening.input.title,
                         .offer = *candidate.offer,
                         .pay_text = std::nullopt};
  // A sent offer keeps the date it was sent, however late the letter is printed again. A draft
  // shows today, and so does an offer changed after sending, because saving clears sent_on.
  if (candidate.offer->sent_on) {
    facts.letter_date = *candidate.offer->sent_on;
  } else {
    facts.letter_date = TAVORO_TRY(books_today(books));
  }
  // The money format is loaded only when there is pay to print, so a letter without pay does not
  // depend on it.
  if (printed_salary) {
    const PaperMoney money = TAVORO_TRY(paper_money(books));
    facts.pay_text = money(*printed_salary);
  }
  return offer_letter_lines(facts);
}

HrFile offer_letter_pdf(std::string_view stem, std::span<const std::string> lines) {
  return hr_pdf_file(stem, kOfferLetterTitle, lines);
}

}  // namespace tavoro::db
