// Repeating invoices: an invoice template with a schedule. Saving checks the
// template as an invoice would be checked and settles its customer; a run makes
// one invoice per schedule date that has come, each date in its own write, so a
// failing date is reported and tried again on the next run while the others go
// on. The schedule arithmetic is core's (core/schedule.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/schedule.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {

inline constexpr std::string_view kRecurringNotFound = "Repeating invoice not found";
// A run makes at most this many invoices in all, and steps one schedule at
// most this many times: a schedule far behind catches up over several runs.
inline constexpr std::size_t kMostRecurringRunInvoices = 200;
inline constexpr std::size_t kMostRecurringRunSteps = 200;

// The argument of saveRecurring.
struct RecurringInput {
  core::Dims dims;
  std::optional<std::string> id;
  std::string name;
  std::optional<std::string> customer_name;
  std::optional<std::string> contact_id;
  std::vector<InvoiceLineInput> lines;
  std::optional<std::string> notes;
  core::ScheduleFrequency frequency = core::ScheduleFrequency::Monthly;
  std::string start_date;
  std::optional<std::string> end_date;
  std::optional<std::uint32_t> max_count;
  std::uint32_t due_days = 0;
  bool auto_issue = false;
  std::optional<std::string> sales_rep_id;
};

// INVALID_INPUT kCheckFields when the argument does not read.
core::Result<RecurringInput> read_recurring_input(const core::Json& argument);

struct RecurringInvoice {
  core::Dims dims;
  std::string id;
  std::string name;
  std::string contact_id;
  std::string customer_name;  // the contact's current name
  std::vector<InvoiceLineInput> lines;
  std::optional<std::string> notes;
  core::Schedule schedule;
  std::uint32_t due_days = 0;
  bool auto_issue = false;
  std::optional<std::string> sales_rep_id;
  DocumentTotals totals;  // of one invoice made from the lines
  std::optional<std::string> last_date;
  std::optional<core::ScheduleStep> next;  // none once ended
  std::string created_at;
  std::string updated_at;
};

// A row of the repeating invoices' base query; a stored value that does not
// read fails the whole read.
core::Result<RecurringInvoice> read_recurring_invoice_row(const RowMap& row);
core::Json serialize_recurring_invoice(const RecurringInvoice& recurring);

// By id; INVALID_INPUT kRecurringNotFound when there is none.
core::Result<RecurringInvoice> get_recurring_invoice(BooksContext& books, std::string_view id);
// Every repeating invoice, or those of these ids each found by its key, by name
// without regard to case, then as saved.
core::Result<std::vector<RecurringInvoice>> list_recurring_invoices(
    BooksContext& books, const std::optional<std::vector<std::string>>& ids);

// saveRecurring: the checks in order, then one write; answers the stored template.
core::Result<RecurringInvoice> save_recurring_invoice(BooksContext& books,
                                                      const RecurringInput& input);
// setRecurringPaused: resuming on `today` skips the dates missed while paused.
core::Result<RecurringInvoice> set_recurring_paused(BooksContext& books, std::string_view id,
                                                    bool paused, std::string_view today);
// deleteRecurring: the invoices already made stay, detached.
core::Status delete_recurring_invoice(BooksContext& books, std::string_view id);

struct RecurringRunItem {
  std::string schedule_id;
  std::string schedule_name;
  std::string invoice_id;
  std::string number;
  std::string date;
  bool issued = false;
  core::Amount total = 0;
};

struct RecurringFailure {
  std::string schedule_id;
  std::string schedule_name;
  std::string error;
};

struct RecurringRunResult {
  std::vector<RecurringRunItem> created;
  std::vector<RecurringFailure> failed;
};

core::Json serialize_recurring_run(const RecurringRunResult& result);

// Makes (or, when that date already has its invoice, skips) the invoice of the
// schedule's next date inside the caller's write, and moves next_index on.
// Issued at once when the template says so and the date falls after the lock.
core::Result<std::optional<RecurringRunItem>> issue_recurring_invoice(
    BooksContext& books, const RecurringInvoice& recurring, const core::ScheduleStep& step,
    const std::optional<std::string>& lock_date);

// Every unpaused schedule in the order saved, each date up to `run_date` in its
// own write; a failing date ends that schedule's turn and is reported.
core::Result<RecurringRunResult> run_recurring_invoices(BooksContext& books,
                                                        std::string_view run_date);

// One piece of the day's scheduled work besides the repeating invoices.
using DailyJob = core::Status (*)(BooksContext& books, std::string_view run_date);
// Adds a job to the day's work; one installed already is not added again.
void install_daily_job(DailyJob job);
std::span<const DailyJob> daily_jobs();

// The day's scheduled work behind runRecurring: each daily job in turn, then
// the repeating invoices up to the run date.
core::Result<RecurringRunResult> scan_date_triggers(BooksContext& books, std::string_view run_date);

// listRecurring, saveRecurring, setRecurringPaused, deleteRecurring, runRecurring.
BindingTable recurring_bindings();

}  // namespace tavoro::db
