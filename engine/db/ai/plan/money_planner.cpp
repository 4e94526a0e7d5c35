/*
 * Turns one assistant money operation into plan steps, each laid out with its undo where one
 * applies, and a preview line for the person to read. plan_money_op picks the planner by the
 * operation's name; the planner reads the records it needs, refuses what does not fit, then pushes
 * steps into the shared PlannerContext. Posted entries are not edited: a correction is a reversal
 * followed by a new entry, or a recategorize step when only the category changes. Helpers return a
 * Result or Status, and TAVORO_TRY passes the first error straight up, so checks are placed before
 * the steps they protect. Later steps and undos refer to an entry that does not exist yet through
 * the result of the step that creates it.
 */
#include "db/ai/plan/money_planner.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "changes/plan_record.hpp"
#include "changes/preview_record.hpp"
#include "core/json_lookup.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "db/ai/plan/planner_lookups.hpp"
#include "db/ai/text_within.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kMaxVoidReasonBytes = 500;

// An undo restoring an entry checks the entries the change touched, which the
// receipt names once they exist (see receipt_undo_and_guards).
std::vector<core::Json> touched_entries() {
  // One empty object, not an empty list: the guard call keeps a single argument whose content is
  // filled in later.
  return {core::Json::object()};
}

// The two codes of this planner that have no constructor of their own yet.
core::EngineError wrong_account_class(std::string_view message) {
  return core::EngineError{"WRONG_ACCOUNT_CLASS", std::string(message)};
}
core::EngineError verify_failed(std::string_view message) {
  return core::EngineError{"VERIFY_FAILED", std::string(message)};
}

// Used when neither line of an entry is on a money account; the text below it covers a category
// that does not suit the direction.
constexpr std::string_view kChooseMoneyLine = "Choose a cash, bank or M-PESA transaction.";
constexpr std::string_view kCategoryForDirection =
    "Choose an expense or asset account for spending, or an income account for sales.";

// A two-line entry between one money account and one category.
struct SimpleTransaction {
  // The whole entry as read, kept because an undo or a replacement needs its date, memo, source
  // and lines.
  core::Json entry;
  // The line on the cash, bank or mobile money account. The sign of its amount gives the
  // direction: positive is money in.
  core::Json money_line;
  // The other line, whose account is the category and whose dims and contact a replacement
  // inherits unless new ones are given.
  core::Json category_line;
};

// An absent member and an explicit null count the same, so a patch with "contactId": null keeps
// the old contact instead of clearing it.
bool has_value(const core::Json& object, std::string_view name) {
  return !core::json_member_or_null(object, name).is_null();
}

// The type test must come first, because get_ref throws when the value is not a string. A null or
// a number simply compares as false.
bool is_text(const core::Json& value, std::string_view text) {
  return value.is_string() && value.get_ref<const std::string&>() == text;
}

bool is_money_role(const core::Json& role) {
  return is_text(role, "cash") || is_text(role, "bank") || is_text(role, "mobileMoney");
}

// The pointer points into the list passed in, so the caller must keep that list alive while using
// it. Returns null when the list is not an array or nothing matches; with duplicates the first
// match wins.
const core::Json* find_by(const core::Json& list, std::string_view member, std::string_view id) {
  if (!list.is_array()) return nullptr;
  for (const core::Json& element : list) {
    if (is_text(core::json_member_or_null(element, member), id)) return &element;
  }
  return nullptr;
}

// An account that is not among those given counts as no money account, so its line is then taken
// for the category side.
bool is_money_account_line(const core::Json& accounts, const core::Json& line) {
  const core::Json account_id = core::json_member_or_null(line, "accountId");
  if (!account_id.is_string()) return false;
  const core::Json* account = find_by(accounts, "id", account_id.get_ref<const std::string&>());
  return account != nullptr && is_money_role(core::json_member_or_null(*account, "role"));
}

// An amount of -120050 gives "out" and 120050 gives "in"; zero falls to "out". The views refer to
// string literals, so they outlive the line.
core::Result<std::string_view> direction_of(const core::Json& line) {
  const core::Amount amount =
      TAVORO_TRY(plan_stored_amount(core::json_member_or_null(line, "amount")));
  return amount > 0 ? std::string_view("in") : std::string_view("out");
}

// Accepts an entry only if it has one of the four plain sources, is not itself a reversal, and has
// two lines of which exactly one is on a money account. The callers rely on this when they take
// the amount from one line and the category from the other.
core::Result<SimpleTransaction> require_simple_transaction(PlannerContext& context,
                                                           std::string_view id) {
  core::Json entry = TAVORO_TRY(find_named_record(context, "listEntries", id));
  const core::Json source = core::json_member_or_null(entry, "source");
  const bool simple_source = is_text(source, "manual") || is_text(source, "quick") ||
                             is_text(source, "transfer") || is_text(source, "import");
  if (!simple_source || has_value(entry, "reversesId")) {
    return std::unexpected(
        core::invalid_input("Correct this transaction through its source document."));
  }
  const core::Json lines = core::json_member_or_null(entry, "lines");
  if (!lines.is_array() || lines.size() != 2) {
    return std::unexpected(
        core::invalid_input("This action needs a simple transaction with one category."));
  }
  // Both accounts are fetched in one read, named by the two lines, and then looked up by id to
  // tell which side is money.
  const core::Json accounts =
      TAVORO_TRY(plan_read(context, "listAccounts", records_of(member_texts(lines, "accountId"))));
  const bool first_money = is_money_account_line(accounts, lines[0]);
  const bool second_money = is_money_account_line(accounts, lines[1]);
  if (!first_money && !second_money) return std::unexpected(wrong_account_class(kChooseMoneyLine));
  if (first_money && second_money) {
    return std::unexpected(core::invalid_input("A transfer has no category."));
  }
  // The lines were copied out of the entry earlier, so moving the entry here leaves them intact.
  // Since exactly one flag is set by now, first_money alone decides both indexes.
  SimpleTransaction simple{std::move(entry), lines[first_money ? 0 : 1],
                           lines[first_money ? 1 : 0]};
  return simple;
}

// Refuses an archived account, an account with a money role, an expense for money in and an income
// for money out. Other types, such as an asset, pass in both directions: "income" with "in" is
// accepted, while "income" with "out" gives WRONG_ACCOUNT_CLASS.
core::Status check_money_category(PlannerContext& context, std::string_view account_id,
                                  std::string_view direction) {
  const core::Json account = TAVORO_TRY(find_named_record(context, "listAccounts", account_id));
  // A missing or null archived member does not equal true, so such an account counts as active.
  if (core::json_member_or_null(account, "archived") == true) {
    return std::unexpected(core::invalid_input("This category is archived."));
  }
  const std::string type = TAVORO_TRY(plan_text(account, "type"));
  if (is_money_role(core::json_member_or_null(account, "role")) ||
      (direction == "in" && type == "expense") || (direction == "out" && type == "income")) {
    return std::unexpected(wrong_account_class(kCategoryForDirection));
  }
  return {};
}

// The statement line an imported entry was posted from, read by that entry.
core::Result<core::Json> posted_statement_line(PlannerContext& context, std::string_view entry_id) {
  const core::Json posted = TAVORO_TRY(plan_read(
      context, "listStatementLines", {core::Json("posted"), core::Json{{"entryId", entry_id}}}));
  // The read is already narrowed to this entry, but the line is still matched by entryId, so a
  // different row is not mistaken for it.
  const core::Json* line = find_by(posted, "entryId", entry_id);
  if (line == nullptr) {
    return std::unexpected(core::not_found("The original statement line is missing."));
  }
  // Returns a copy, because the pointer refers into the local list that ends with this function.
  return *line;
}

// Keeps "transfer" and turns the other sources into "manual". An entry that was imported is thus
// posted again as a manual one, and its tie to the statement line has to be made separately.
std::string_view reposted_source(const core::Json& entry) {
  return is_text(core::json_member_or_null(entry, "source"), "transfer") ? "transfer" : "manual";
}

// Wraps the one argument in the list that push_undo_restore expects. An array, as
// postStatementLines takes, stays one argument this way.
void push_restore(PlannerContext& context, std::string method, core::Json arg,
                  std::string_view guard_method, std::vector<core::Json> guard_args) {
  push_undo_restore(context, std::move(method), {std::move(arg)}, guard_method,
                    std::move(guard_args));
}

// The undo of a reversal: the statement line posted again to its old category,
// or the reversed entry posted again.
core::Status plan_statement_line_repost(PlannerContext& context, const core::Json& entry) {
  const std::string entry_id = TAVORO_TRY(plan_text(entry, "id"));
  // An imported entry is undone through its statement line, so that the line is posted again
  // instead of an entry with no link to it. The simple form is read again here because only the
  // entry was passed in, and the category account is on one of its lines.
  if (is_text(core::json_member_or_null(entry, "source"), "import")) {
    const core::Json line = TAVORO_TRY(posted_statement_line(context, entry_id));
    const SimpleTransaction simple = TAVORO_TRY(require_simple_transaction(context, entry_id));
    const std::string line_id = TAVORO_TRY(plan_text(line, "id"));
    core::Json post = core::Json::array(
        {core::Json{{"lineId", line_id},
                    {"accountId", core::json_member_or_null(simple.category_line, "accountId")}}});
    // The guard reads this line among the waiting ones, since it can be posted again only while it
    // is waiting.
    push_restore(context, "postStatementLines", std::move(post), "listStatementLines",
                 waiting_lines_of({line_id}));
    return {};
  }
  // Built from the entry as it was read before the reversal, with its lines unchanged, so amounts,
  // accounts and dims return as they were.
  core::Json again{{"date", core::json_member_or_null(entry, "date")},
                   {"memo", core::json_member_or_null(entry, "memo")},
                   {"source", reposted_source(entry)},
                   {"lines", core::json_member_or_null(entry, "lines")}};
  push_restore(context, "postEntry", std::move(again), "listEntries", touched_entries());
  return {};
}

// Lays out the reversal and its undo as a pair. Callers that also post a replacement call this
// first, so the old entry is reversed before the new one is recorded.
core::Status push_reversal(PlannerContext& context, const SimpleTransaction& simple,
                           const std::string& id) {
  TAVORO_TRY(push_plan_step(context, "reverseEntry", {core::Json(id)}));
  return plan_statement_line_repost(context, simple.entry);
}

// For steps that create an entry, whose undo is to reverse it. The step index is handed out only
// on request: a split needs it to refer to the entry's id in a later step.
core::Status push_created_entry(PlannerContext& context, std::string_view method, core::Json arg,
                                std::size_t* step = nullptr) {
  const std::size_t index = TAVORO_TRY(push_plan_step(context, method, {std::move(arg)}));
  push_undo_created(context, index, "entries", "reverseEntry");
  if (step != nullptr) *step = index;
  return {};
}

core::Status push_recategorize(PlannerContext& context, std::string_view entry_id,
                               std::string_view new_account, const core::Json& old_account) {
  const std::size_t step = TAVORO_TRY(push_plan_step(
      context, "recategorize", {core::Json{{"entryId", entry_id}, {"newAccountId", new_account}}}));
  // The undo names the entry through the step's result, not through entry_id, so it acts on the
  // entry that the step reports and moves it back to the old account.
  push_restore(context, "recategorize",
               core::Json{{"entryId", step_result_id(step)}, {"newAccountId", old_account}},
               "listEntries", touched_entries());
  return {};
}

// recordMoney takes the direction separately and an amount without sign, so a stored -120050 is
// passed on as 120050.
core::Result<core::Amount> absolute_amount(const core::Json& line) {
  const core::Amount amount =
      TAVORO_TRY(plan_stored_amount(core::json_member_or_null(line, "amount")));
  return amount < 0 ? -amount : amount;
}

core::Status plan_transaction_create(PlannerContext& context, const core::Json& op) {
  TAVORO_TRY(plan_amount_basis(op));
  const core::Amount amount = TAVORO_TRY(plan_positive_money(op, "amount"));
  const std::string direction = TAVORO_TRY(plan_text(op, "direction"));
  const std::string category = TAVORO_TRY(plan_text(op, "categoryId"));
  // Checked before the step is pushed, so an unsuitable category is refused with its own message
  // and nothing is laid out for it.
  TAVORO_TRY(check_money_category(context, category, direction));
  TAVORO_TRY(
      push_created_entry(context, "recordMoney",
                         core::Json{{"date", core::json_member_or_null(op, "date")},
                                    {"direction", direction},
                                    {"amount", amount},
                                    {"moneyAccountId", core::json_member_or_null(op, "accountId")},
                                    {"categoryAccountId", category},
                                    {"memo", core::json_member_or_null(op, "details")},
                                    {"contactId", core::json_member_or_null(op, "contactId")},
                                    {"dims", plan_dims(core::json_member_or_null(op, "dims"))}}));
  const std::string date = TAVORO_TRY(plan_text(op, "date"));
  // The preview shows the amount as it was given in the operation, while the step carries the
  // parsed number.
  const std::string amount_text = TAVORO_TRY(plan_text(op, "amount"));
  push_preview_line(context, direction == "in" ? "Record money received" : "Record spending",
                    std::nullopt, amount_text + " on " + date);
  return {};
}

core::Status plan_transaction_void(PlannerContext& context, const core::Json& op) {
  const std::string id = TAVORO_TRY(plan_text(op, "id"));
  const SimpleTransaction simple = TAVORO_TRY(require_simple_transaction(context, id));
  const std::string reason = TAVORO_TRY(plan_text(op, "reason"));
  // The length is checked before the reversal is laid out, and the reason then stands as the after
  // text of the preview, opposite the old memo.
  TAVORO_TRY(require_text_within(reason, kMaxVoidReasonBytes));
  TAVORO_TRY(push_reversal(context, simple, id));
  const std::string memo = TAVORO_TRY(plan_text(simple.entry, "memo"));
  push_preview_line(context, "Reverse transaction", memo, reason);
  return {};
}

// These fields cannot be altered on a posted entry, so a value in one of them leads to a reversal
// and a new entry. categoryId is left out on purpose: alone it needs just a recategorize step. A
// new patch field that affects the entry belongs in this list, or the update would ignore it.
bool changes_money(const core::Json& patch) {
  return std::ranges::any_of(
      std::initializer_list<std::string_view>{"date", "amount", "details", "contactId", "dims"},
      [&patch](std::string_view name) { return has_value(patch, name); });
}

core::Status plan_transaction_update(PlannerContext& context, const core::Json& op) {
  const std::string id = TAVORO_TRY(plan_text(op, "id"));
  const SimpleTransaction simple = TAVORO_TRY(require_simple_transaction(context, id));
  const std::string old_category = TAVORO_TRY(plan_text(simple.category_line, "accountId"));
  const core::Json patch = core::json_member_or_null(op, "patch");
  const core::Json patched_category = core::json_member_or_null(patch, "categoryId");
  // Without a new category the old one is used, and it goes through the same check below. An entry
  // whose category has since been archived is therefore refused until the patch names another.
  const std::string category =
      patched_category.is_string() ? patched_category.get<std::string>() : old_category;
  // The direction comes from the entry and cannot be patched, so a correction never turns spending
  // into income.
  const std::string_view direction = TAVORO_TRY(direction_of(simple.money_line));
  TAVORO_TRY(check_money_category(context, category, direction));
  if (changes_money(patch)) {
    // Stops before the reversal is pushed: an imported entry must keep agreeing with its statement
    // line, so only its category may change.
    if (is_text(core::json_member_or_null(simple.entry, "source"), "import")) {
      return std::unexpected(
          core::invalid_input("Statement amounts, dates and details stay as imported. Change the "
                              "category instead."));
    }
    TAVORO_TRY(plan_amount_basis(op));
    core::Amount amount = 0;
    if (has_value(patch, "amount")) {
      amount = TAVORO_TRY(plan_positive_money(patch, "amount"));
    } else {
      // No new amount was given, so the old one is carried over without its sign, as the direction
      // is passed beside it.
      amount = TAVORO_TRY(absolute_amount(simple.money_line));
    }
    TAVORO_TRY(push_reversal(context, simple, id));
    // Takes the patched value if there is one and otherwise the value from the old entry, so the
    // replacement differs only where the person asked for it.
    const auto patched = [&patch](std::string_view name, const core::Json& otherwise) {
      return has_value(patch, name) ? core::json_member_or_null(patch, name) : otherwise;
    };
    // Dims from the patch go through plan_dims, while those from the stored line are passed on as
    // they are.
    const core::Json dims = has_value(patch, "dims")
                                ? plan_dims(core::json_member_or_null(patch, "dims"))
                                : core::json_member_or_null(simple.category_line, "dims");
    TAVORO_TRY(push_created_entry(
        context, "recordMoney",
        core::Json{{"date", patched("date", core::json_member_or_null(simple.entry, "date"))},
                   {"direction", direction},
                   {"amount", amount},
                   {"moneyAccountId", core::json_member_or_null(simple.money_line, "accountId")},
                   {"categoryAccountId", category},
                   {"memo", patched("details", core::json_member_or_null(simple.entry, "memo"))},
                   {"contactId", patched("contactId", core::json_member_or_null(
                                                          simple.category_line, "contactId"))},
                   {"dims", dims}}));
  } else {
    // Reached when the patch holds none of the fields above, and allowed for imported entries too,
    // because the amount, date and details stay untouched.
    TAVORO_TRY(push_recategorize(context, id, category, old_category));
  }
  const std::string memo = TAVORO_TRY(plan_text(simple.entry, "memo"));
  push_preview_line(context, "Correct transaction", memo, "Recorded reversal and replacement");
  return {};
}

core::Status plan_transaction_split(PlannerContext& context, const core::Json& op) {
  TAVORO_TRY(plan_amount_basis(op));
  const std::string id = TAVORO_TRY(plan_text(op, "id"));
  const SimpleTransaction simple = TAVORO_TRY(require_simple_transaction(context, id));
  const core::Json parts = core::json_member_or_null(op, "parts");
  // With fewer than two parts there is nothing to split; a single new category is the work of an
  // update.
  if (!parts.is_array() || parts.size() < 2) {
    return std::unexpected(core::missing_value("Give at least two split amounts."));
  }
  const core::Amount money =
      TAVORO_TRY(plan_stored_amount(core::json_member_or_null(simple.money_line, "amount")));
  const std::string_view direction = money > 0 ? "in" : "out";
  // The money line opens the new entry unchanged, so the account and the amount on the money side
  // stay the same and only the category side is divided.
  core::Json lines = core::Json::array({simple.money_line});
  core::Amount sum = 0;
  for (const core::Json& part : parts) {
    const std::string category = TAVORO_TRY(plan_text(part, "categoryId"));
    TAVORO_TRY(check_money_category(context, category, direction));
    const core::Amount amount = TAVORO_TRY(plan_positive_money(part, "amount"));
    // The sum is built with add_amounts, so a failure there ends the plan instead of being
    // compared with the total below.
    sum = TAVORO_TRY(core::add_amounts(sum, amount));
    // Parts are given as positive amounts and take the sign opposite to the money line, so the
    // entry balances. Spending of -100000 split into 60000 and 40000 gives lines of -100000, 60000
    // and 40000, which add up to zero.
    lines.push_back(
        core::Json{{"accountId", category},
                   {"amount", money > 0 ? -amount : amount},
                   {"memo", core::json_member_or_null(part, "details")},
                   {"contactId", core::json_member_or_null(simple.money_line, "contactId")},
                   {"dims", has_value(part, "dims")
                                ? plan_dims(core::json_member_or_null(part, "dims"))
                                : core::json_member_or_null(simple.category_line, "dims")}});
  }
  // Compared without sign, since the parts are positive: for a money line of -100000, parts of
  // 60000 and 30000 give 90000 and are refused. No step has been pushed by this point.
  if (sum != (money < 0 ? -money : money)) {
    return std::unexpected(verify_failed("Split amounts must add up to the original amount."));
  }
  TAVORO_TRY(push_reversal(context, simple, id));
  std::size_t posted = 0;
  TAVORO_TRY(
      push_created_entry(context, "postEntry",
                         core::Json{{"date", core::json_member_or_null(simple.entry, "date")},
                                    {"memo", core::json_member_or_null(simple.entry, "memo")},
                                    {"source", reposted_source(simple.entry)},
                                    {"lines", std::move(lines)}},
                         &posted));
  // The new entry is posted as a manual one, so the statement line has to be linked to it in a
  // step of its own. The line is looked up by the old entry's id, because at this stage the steps
  // are only laid out, and the new id is a reference to the posting step's result.
  if (is_text(core::json_member_or_null(simple.entry, "source"), "import")) {
    const core::Json line = TAVORO_TRY(posted_statement_line(context, id));
    TAVORO_TRY(push_plan_step(context, "linkStatementLine",
                              {core::Json{{"lineId", core::json_member_or_null(line, "id")},
                                          {"entryId", step_result_id(posted)}}}));
  }
  const std::string memo = TAVORO_TRY(plan_text(simple.entry, "memo"));
  push_preview_line(context, "Split transaction", memo,
                    std::to_string(parts.size()) + " categories");
  return {};
}

core::Status plan_transfer_pair(PlannerContext& context, const core::Json& op) {
  const std::string out_id = TAVORO_TRY(plan_text(op, "outId"));
  const std::string in_id = TAVORO_TRY(plan_text(op, "inId"));
  // Both lines are asked for among the waiting ones, so a line that is already posted is reported
  // as not found.
  const core::Json lines =
      TAVORO_TRY(plan_read(context, "listStatementLines", waiting_lines_of({out_id, in_id})));
  const core::Json* out_line = find_by(lines, "id", out_id);
  if (out_line == nullptr) {
    return std::unexpected(core::not_found("Outgoing statement line not found."));
  }
  const core::Json* in_line = find_by(lines, "id", in_id);
  if (in_line == nullptr) {
    return std::unexpected(core::not_found("Incoming statement line not found."));
  }
  const core::Amount out_amount =
      TAVORO_TRY(plan_stored_amount(core::json_member_or_null(*out_line, "amount")));
  const core::Amount in_amount =
      TAVORO_TRY(plan_stored_amount(core::json_member_or_null(*in_line, "amount")));
  // The outgoing amount must be below zero and the two must cancel out. -50000 with 50000 passes;
  // -50000 with 49000 leaves -1000 and fails. Swapped ids fail on the first test, and the same id
  // given twice fails on the second, as -50000 counted twice is -100000.
  if (out_amount >= 0 || out_amount + in_amount != 0) {
    return std::unexpected(verify_failed("Transfer amounts must match with opposite directions."));
  }
  TAVORO_TRY(push_created_entry(context, "postTransfer",
                                core::Json{{"outLineId", out_id},
                                           {"inLineId", in_id},
                                           {"overrideReason", "Approved assistant transfer"}}));
  context.plan.preview.tainted = true;
  push_preview_line(context, "Pair transfer", std::nullopt,
                    "Two statement lines become one transfer");
  return {};
}

std::string rule_match_text(std::string text) {
  // The parameter is a copy, so it can be changed in place. Each byte is taken as unsigned char
  // because tolower is undefined for negative values, which a plain char can hold in non-ASCII
  // text.
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// An id found among the waiting lines is posted from the statement, and any other id must be a
// simple entry, which is recategorized. The direction is taken from each item, so one category can
// suit some of the ids and be refused for another, which fails the whole operation.
core::Status categorise_one(PlannerContext& context, const core::Json& new_lines,
                            const std::string& id, const std::string& category) {
  if (const core::Json* line = find_by(new_lines, "id", id)) {
    const std::string_view direction = TAVORO_TRY(direction_of(*line));
    TAVORO_TRY(check_money_category(context, category, direction));
    // The step takes a list but is given one line at a time, so each posted line has a step and an
    // undo of its own.
    TAVORO_TRY(push_created_entry(
        context, "postStatementLines",
        core::Json::array({core::Json{{"lineId", id}, {"accountId", category}}})));
    context.plan.preview.tainted = true;
    return {};
  }
  const SimpleTransaction simple = TAVORO_TRY(require_simple_transaction(context, id));
  const std::string_view direction = TAVORO_TRY(direction_of(simple.money_line));
  TAVORO_TRY(check_money_category(context, category, direction));
  return push_recategorize(context, id, category,
                           core::json_member_or_null(simple.category_line, "accountId"));
}

core::Status plan_categorise(PlannerContext& context, const core::Json& op) {
  const core::Json ids = core::json_member_or_null(op, "transactionIds");
  if (!ids.is_array() || ids.empty()) {
    return std::unexpected(core::missing_value("Choose transactions to categorise."));
  }
  const std::string category = TAVORO_TRY(plan_text(op, "categoryId"));
  // Each id names a waiting line or an entry, taken once in the order given.
  std::vector<std::string> named;
  // The set detects repeats, and the vector keeps the order, which the set would lose by sorting.
  // For the ids a, b, a the vector holds a and b, and the preview counts 2 transactions, not 3.
  std::set<std::string, std::less<>> handled;
  for (const core::Json& id : ids) {
    if (!id.is_string()) return std::unexpected(core::missing_value("Provide transactionIds."));
    if (handled.insert(id.get<std::string>()).second) named.push_back(id.get<std::string>());
  }
  // One read covers the whole list, so categorise_one looks each id up in memory.
  const core::Json new_lines =
      TAVORO_TRY(plan_read(context, "listStatementLines", waiting_lines_of(named)));
  for (const std::string& id : named) TAVORO_TRY(categorise_one(context, new_lines, id, category));
  // An absent alsoCreateRule gives null, and so does its match member, so the missing case needs
  // no separate test: no rule is added.
  const core::Json match =
      core::json_member_or_null(core::json_member_or_null(op, "alsoCreateRule"), "match");
  if (match.is_string()) {
    const std::string text = match.get<std::string>();
    // The text to match is lowered, while the label keeps it as typed: "Fuel Station" is matched
    // as "fuel station". The rule points to the same category as the transactions, and its undo
    // deletes it.
    const std::size_t step = TAVORO_TRY(push_plan_step(
        context, "addRule",
        {core::Json{
            {"priority", 100},
            {"match", {{"descriptionIncludes", core::Json::array({rule_match_text(text)})}}},
            {"accountId", category},
            {"label", "Categorise details containing " + text}}}));
    push_undo_created(context, step, "rules", "deleteRule");
    // Raised only when a rule is added, because a rule is a setting that outlasts these
    // transactions.
    raise_plan_class(context.plan, changes::AiActionClass::Setup);
  }
  push_preview_line(context, "Categorise transactions", std::nullopt,
                    std::to_string(handled.size()) + " transactions");
  return {};
}

}  // namespace

core::Status plan_money_op(PlannerContext& context, const core::Json& operation) {
  using Planner = core::Status (*)(PlannerContext&, const core::Json&);
  // Names are compared whole, so the order of the rows does not matter. A new money operation
  // needs a row here, or it ends in the refusal below.
  static constexpr std::pair<std::string_view, Planner> kPlanners[] = {
      {"transaction.create", plan_transaction_create},
      {"transaction.update", plan_transaction_update},
      {"transaction.void", plan_transaction_void},
      {"transaction.split", plan_transaction_split},
      {"transfer.pair", plan_transfer_pair},
      {"categorise", plan_categorise},
  };
  const core::Json op = core::json_member_or_null(operation, "op");
  // A missing or non-string op matches no row and so gets the same answer as an unknown name.
  for (const auto& [name, planner] : kPlanners) {
    if (is_text(op, name)) return planner(context, operation);
  }
  return std::unexpected(core::out_of_coverage("Unknown money operation."));
}

}  // namespace tavoro::db
