// The checks, warnings and entry of a transfer between own accounts.
#include "db/bank/matching/transfers.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/account_role.hpp"
#include "core/arg_record.hpp"
#include "core/command_input.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/bank/matching/match_groups.hpp"
#include "db/bank/settings/recon_settings.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/device_events.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {

// The strings are the member names a caller sends. A call without inLineId is refused while the
// record is read, before any statement line is looked up.
constexpr auto record_fields(core::RecordTag<TransferInput>) {
  using R = TransferInput;
  return core::fields(core::member<&R::out_line_id, core::as_identifier>("outLineId"),
                      core::member<&R::in_line_id, core::as_identifier>("inLineId"),
                      core::member<&R::dims, core::as_record<core::Dims>>("dims"),
                      core::member<&R::fee_account_id, core::as_identifier>("feeAccountId"),
                      core::member<&R::note, core::as_text>("note"),
                      core::member<&R::override_reason, core::as_text>("overrideReason"));
}

namespace {

// Measured after trimming, so white space around a reason does not count towards it.
constexpr std::size_t kMostOverrideReasonBytes = 1'000;
constexpr std::string_view kSurplus = "More arrived than was sent.";

// The returned status always holds an error, so wrapping the call in TAVORO_TRY leaves the calling
// function at that point.
core::Status refuse_transfer(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// The warnings of a pair, in the order the user reads them.
std::vector<std::string> transfer_warnings(const ReconSettings& settings, std::int64_t day_gap,
                                           core::Amount difference, core::Amount in_amount) {
  std::vector<std::string> warnings;
  // A gap equal to the window passes; only a longer one warns.
  if (day_gap > std::int64_t{settings.transfer_window_days}) {
    warnings.push_back("These lines are " + std::to_string(day_gap) + " days apart.");
  }
  // Widened before the sign is turned, so the negation cannot overflow an Amount.
  const core::Wide fee = -core::Wide{difference};
  // The amount tests form one chain, so a pair gets at most one of them beside the day warning. A
  // fee over the tolerance is not also reported as a large share.
  if (difference >= 1) {
    warnings.emplace_back(kSurplus);
  } else if (fee > settings.transfer_max_difference) {
    // Cross-multiplied to keep the test in whole numbers with no rounding. The share is of what
    // arrived: a fee of 1,000 on 99,000 at 200 basis points compares 10,000,000 with 19,800,000
    // and passes.
    warnings.emplace_back("The fee is above your tolerance.");
  } else if (fee * 10'000 > core::Wide{in_amount} * settings.transfer_max_fee_bps) {
    warnings.emplace_back("The fee is a large share of the amount.");
  }
  return warnings;
}

// Must run inside a write transaction, which post_statement_transfer opens. All checks come before
// the first write, and the later writes depend on the id of the posted entry.
core::Result<JournalEntry> post_transfer_in_write(BooksContext& books, const TransferInput& input) {
  const StoredStatementLine out = TAVORO_TRY(get_statement_line(books, input.out_line_id));
  const StoredStatementLine in = TAVORO_TRY(get_statement_line(books, input.in_line_id));
  if (out.status != StatementLineStatus::New || in.status != StatementLineStatus::New) {
    TAVORO_TRY(refuse_transfer("Both lines must still be waiting to be categorised"));
  }
  // Zero amounts are refused too. The same line given for both sides also stops here, since one
  // amount cannot be both negative and positive.
  if (out.amount >= 0 || in.amount <= 0) {
    TAVORO_TRY(refuse_transfer("Pick the money-out line and the money-in line"));
  }
  if (out.money_account_id == in.money_account_id) {
    TAVORO_TRY(refuse_transfer("A transfer must be between two different accounts"));
  }
  TAVORO_TRY(check_posting_allowed(books, out.money_account_id, out.date));
  TAVORO_TRY(check_posting_allowed(books, in.money_account_id, in.date));
  // The money-out amount is negative, so the sum is what arrived beyond what was sent: -100,000 +
  // 99,000 gives -1,000, and the fee is 1,000. A surplus makes the fee negative.
  const core::Amount difference = TAVORO_TRY(core::safe_amount(core::Wide{out.amount} + in.amount));
  const core::Amount fee = -difference;
  const ReconSettings settings = TAVORO_TRY(read_recon_settings(books));
  const std::int64_t signed_gap = TAVORO_TRY(core::days_between(out.date, in.date));
  // The money-in line may carry the earlier date, so only the distance counts.
  const std::int64_t day_gap = signed_gap < 0 ? -signed_gap : signed_gap;

  std::optional<std::string> reason;
  // A reason of nothing but white space leaves this empty and does not get past a warning.
  if (input.override_reason) {
    const std::string_view trimmed = trim_white_space(*input.override_reason);
    if (!trimmed.empty()) {
      TAVORO_TRY(check_text_limit(trimmed, kMostOverrideReasonBytes));
      reason = std::string(trimmed);
    }
  }
  const std::vector<std::string> warnings =
      transfer_warnings(settings, day_gap, difference, in.amount);
  // All warnings are refused together, so the user sees each of them in one message. A reason
  // answers them all.
  if (!warnings.empty() && !reason) {
    std::string message;
    for (const std::string& warning : warnings) message += warning + " ";
    TAVORO_TRY(refuse_transfer(message + "Add a reason to record it anyway"));
  }
  // A surplus always warns, so this is reached only once a reason was given. The account from the
  // settings is not enough here; the caller must name one.
  if (difference >= 1 && !input.fee_account_id) {
    TAVORO_TRY(
        refuse_transfer("More arrived than was sent. Choose the account for the difference"));
  }
  std::optional<Account> fee_account;
  // Equal amounts leave the account empty, and the entry then has two lines. Otherwise the
  // caller's choice comes first, then the settings, then the account holding the fees role.
  if (difference != 0) {
    const std::optional<std::string> chosen =
        input.fee_account_id ? input.fee_account_id : settings.fee_account_id;
    if (chosen) {
      fee_account = TAVORO_TRY(get_active_account(books, *chosen));
    } else {
      fee_account = TAVORO_TRY(account_for_role(books, core::AccountRole::TransactionFees));
    }
  }
  const core::Dims dims = input.dims.value_or(core::Dims{});
  EntryDraft draft;
  // The lines keep the signs of the bank amounts, and the fee line brings the sum to zero: 99,000
  // - 100,000 + 1,000.
  draft.lines = {
      core::JournalLine{in.money_account_id, in.amount, std::nullopt, std::nullopt, dims},
      core::JournalLine{out.money_account_id, out.amount, std::nullopt, std::nullopt, dims}};
  // The note is written on the fee line only. Without a fee it is kept just in the event below.
  if (fee_account) {
    draft.lines.push_back(core::JournalLine{fee_account->id, fee, input.note, std::nullopt, dims});
  }
  const Account in_account = TAVORO_TRY(get_active_account(books, in.money_account_id));
  const Account out_account = TAVORO_TRY(get_active_account(books, out.money_account_id));

  draft.date = out.date;
  draft.memo = "Transfer from " + out_account.name + " to " + in_account.name;
  draft.source = core::EntrySource::Transfer;
  draft.source_ref = out.reference ? out.reference : in.reference;
  JournalEntry entry = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  // Each line records the account on the other side of the transfer, and the source becomes 'user'
  // whatever it was before.
  const auto mark_posted = [&](const StoredStatementLine& line,
                               const std::string& other_account) -> core::Status {
    TAVORO_TRY(sql_execute(books.connection,
                           "UPDATE statement_lines SET status='posted',entry_id=?,"
                           "suggested_account_id=?,suggestion_source='user' WHERE id=?",
                           {entry.meta.id, other_account, line.id}));
    return {};
  };
  TAVORO_TRY(mark_posted(out, in.money_account_id));
  TAVORO_TRY(mark_posted(in, out.money_account_id));
  // The two lines are matched separately, which gives two match groups for the one entry.
  TAVORO_TRY(match_line_to_entry(books, out.id, entry.meta.id, "post"));
  TAVORO_TRY(match_line_to_entry(books, in.id, entry.meta.id, "post"));
  // The fee keeps its sign, so a surplus of 50 is recorded as -50. The event is written for a
  // transfer without a fee as well.
  const core::Json detail = {
      {"entryId", entry.meta.id},
      {"fee", fee},
      {"feeAccountId", fee_account ? core::Json(fee_account->id) : core::Json(nullptr)},
      {"note", input.note ? core::Json(*input.note) : core::Json(nullptr)},
      {"dayGap", day_gap},
      {"overrideReason", reason ? core::Json(*reason) : core::Json(nullptr)}};
  TAVORO_TRY(append_recon_event(books, "transfer-fee", detail));
  return entry;
}

}  // namespace

core::Result<JournalEntry> post_statement_transfer(BooksContext& books,
                                                   const TransferInput& input) {
  std::optional<JournalEntry> posted;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    posted = TAVORO_TRY(post_transfer_in_write(inner, input));
    return {};
  }));
  // Reached only when the write succeeded, so the optional holds the entry.
  return std::move(*posted);
}

static core::Result<core::Json> post_transfer_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  TAVORO_TRY(core::check_command_input(argument));
  // Unknown members are dropped rather than refused, so a caller may send extra ones.
  const TransferInput input =
      TAVORO_TRY(core::read_record<TransferInput>(argument, core::UnknownMembers::Ignored));
  const JournalEntry entry = TAVORO_TRY(post_statement_transfer(books, input));
  return serialize_entry(entry);
}

BindingTable transfer_bindings() {
  // Static storage keeps the table alive after the function returns.
  static constexpr MethodBinding kBindings[] = {
      {"postTransfer", post_transfer_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
