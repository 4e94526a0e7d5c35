// The offer commands: the purge of expired candidates, then the checks of each
// step of an offer and its write, in one write transaction.
#include <string>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/hiring/hiring.hpp"
#include "db/hr/views/field_classes.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

// The largest value of each limit is itself allowed: probation of 12 months passes and 13 is
// refused, notice of 365 days passes and 366 is refused.
constexpr std::uint32_t kMostProbationMonths = 12;
constexpr std::uint32_t kMostNoticeDays = 365;
constexpr std::size_t kMostTermsBytes = 4000;
constexpr std::size_t kMostAnswerNoteBytes = 1000;

// Tests the stage alone, so every stage other than hired and rejected passes. Saving and sending
// both call it on the candidate they have just read inside the transaction.
core::Status require_in_the_running(const Candidate& candidate) {
  if (candidate.stage == "hired" || candidate.stage == "rejected") {
    return std::unexpected(core::invalid_input("Offers are for candidates still in the running"));
  }
  return {};
}

// Checks the input by itself, without reading the store, and stops at the first failure, so the
// user sees one message at a time. write_job_offer repeats none of these checks and relies on them
// having run.
core::Status check_offer_terms(const JobOfferInput& input) {
  TAVORO_TRY(check_hr_date_room(input.start_date));
  TAVORO_TRY(check_optional_hr_date_room(input.end_date, "Choose an end date"));
  TAVORO_TRY(check_optional_hr_date_room(input.respond_by, "Choose an answer-by date"));
  // Zero is refused as well as a negative amount, so an offer cannot be saved without pay.
  if (input.salary <= 0) return std::unexpected(core::invalid_input("Enter the monthly pay"));
  // A missing count is read as 0 and passes, which keeps probation optional; notice below works
  // the same way.
  if (input.probation_months.value_or(0) > kMostProbationMonths) {
    return std::unexpected(core::invalid_input("Probation is at most 12 months"));
  }
  if (input.notice_days.value_or(0) > kMostNoticeDays) {
    return std::unexpected(core::invalid_input("Notice is at most 365 days"));
  }
  // Only a fixed term must have an end date. The other kinds may carry one, and it then meets the
  // same order check below.
  if (input.contract_kind == EmploymentKind::FixedTerm && !input.end_date) {
    return std::unexpected(core::invalid_input("A fixed-term offer needs an end date"));
  }
  // Equal dates pass, so an offer for a single day is allowed.
  if (input.end_date && *input.end_date < input.start_date) {
    return std::unexpected(core::invalid_input("The end date must be on or after the start date"));
  }
  // The size is in bytes and is taken before trimming, so surrounding white space counts here
  // although write_job_offer drops it, and a character outside ASCII counts more than once.
  return core::check_text_length(input.terms.size(), kMostTermsBytes);
}

// The purge stays when the command is then refused: it is a write of its own.
template <class Body>
core::Result<Candidate> purged_offer_write(BooksContext& books, Body&& body) {
  // The purge comes before the body reads anything, so the body looks up its candidate in what the
  // purge left. A failed purge ends the command before the transaction starts.
  TAVORO_TRY(purge_expired_candidates(books));
  Candidate candidate;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // The transaction callback can return only a status, so the candidate leaves through the
    // captured variable. It reaches the caller only when write_transaction itself succeeds; an
    // error from the body is passed on through the status.
    candidate = TAVORO_TRY(body(inner));
    return {};
  }));
  return candidate;
}

}  // namespace

// The permission is asked for first, as the input carries pay, and a caller without it learns
// nothing about the candidate. Saving works for a first offer and for a change to an existing one.
core::Result<Candidate> save_job_offer(BooksContext& books, const JobOfferInput& input) {
  return purged_offer_write(books, [&input](BooksContext& inner) -> core::Result<Candidate> {
    TAVORO_TRY(require_hr_permission(inner, kPayrollViewGrant));
    const Candidate candidate = TAVORO_TRY(read_live_candidate(inner, input.candidate_id));
    TAVORO_TRY(require_in_the_running(candidate));
    TAVORO_TRY(check_offer_terms(input));
    // Only an accepted offer is locked. A sent one may still be changed, but the write puts it
    // back to draft, so it must be sent again before an answer can be recorded.
    if (candidate.offer && candidate.offer->status == "accepted") {
      return std::unexpected(core::invalid_input(
          "The candidate accepted this offer. Hire them, or reject and start again."));
    }
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    return write_job_offer(inner, input, now);
  });
}

core::Result<Candidate> send_job_offer(BooksContext& books, std::string_view candidate_id) {
  return purged_offer_write(books, [candidate_id](BooksContext& inner) -> core::Result<Candidate> {
    const Candidate candidate = TAVORO_TRY(read_live_candidate(inner, candidate_id));
    // The missing offer is handled first because the status test below reads through the optional.
    if (!candidate.offer) return std::unexpected(core::invalid_input("Write the offer first"));
    // Draft is the only status that can be sent, so an answered offer gets this message too.
    if (candidate.offer->status != "draft") {
      return std::unexpected(core::invalid_input("This offer was already sent"));
    }
    TAVORO_TRY(require_in_the_running(candidate));
    const std::string today = TAVORO_TRY(books_today(inner));
    // The stage read above goes along so that the write can tell a first send from a resend.
    return write_offer_sent(inner, today, candidate.id, candidate.stage);
  });
}

// The note's length is checked for an acceptance too, although only a refusal stores the note.
core::Result<Candidate> record_offer_response(BooksContext& books, const OfferResponse& response) {
  return purged_offer_write(books, [&response](BooksContext& inner) -> core::Result<Candidate> {
    TAVORO_TRY(core::check_text_length(response.note.size(), kMostAnswerNoteBytes));
    const Candidate candidate = TAVORO_TRY(read_live_candidate(inner, response.candidate_id));
    // Recording an answer moves the status on from sent, so a second answer to the same offer is
    // refused here until the offer is saved and sent again.
    if (!candidate.offer || candidate.offer->status != "sent") {
      return std::unexpected(core::invalid_input("Send the offer before recording the answer"));
    }
    const std::string today = TAVORO_TRY(books_today(inner));
    return write_offer_response(inner, response, today);
  });
}

// Reads only, so it runs without the purge and the write transaction of the commands above. A
// candidate without an offer gets as far as render_offer_letter, which refuses it.
core::Result<HrFile> offer_letter_file(BooksContext& books, std::string_view candidate_id) {
  TAVORO_TRY(require_hr_permission(books, kPayrollViewGrant));
  const Candidate candidate = TAVORO_TRY(read_live_candidate(books, candidate_id));
  const JobOpening opening = TAVORO_TRY(load_opening(books, candidate.input.opening_id));
  // The caller sees pay, so the offer read back carries its salary.
  const std::optional<core::Amount> salary =
      candidate.offer ? candidate.offer->salary : std::nullopt;
  const std::vector<std::string> lines =
      TAVORO_TRY(render_offer_letter(books, candidate, opening, salary));
  return offer_letter_pdf("offer-" + candidate.id, lines);
}

}  // namespace tavoro::db
