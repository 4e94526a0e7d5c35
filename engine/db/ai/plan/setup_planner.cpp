/*
 * Turns one setup operation (a contact, a categorisation rule, a repeating invoice or a stock
 * movement) into engine steps with their undo and a preview line. plan_setup_op finds the planner
 * by the operation's name, and the planner adds its results to the shared PlannerContext. Each
 * planner checks its input and reads the records it needs before it pushes a step, and the first
 * failure ends it through TAVORO_TRY. Step indexes returned by push_plan_step tie undo entries to
 * their steps, so the order of pushes matters.
 */
#include "db/ai/plan/setup_planner.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "changes/plan_record.hpp"
#include "changes/preview_record.hpp"
#include "core/dates.hpp"
#include "core/json_lookup.hpp"
#include "core/money_text.hpp"
#include "core/result.hpp"
#include "core/sale_line.hpp"
#include "db/ai/ai_today.hpp"
#include "db/ai/plan/planner_lookups.hpp"
#include "db/ai/preview_run.hpp"
#include "db/ai/text_within.hpp"

namespace tavoro::db {
namespace {

using core::json_member_or_null;

// Counted in bytes after trimming, so a name with accented letters reaches the limit with fewer
// characters.
constexpr std::size_t kMaxContactNameBytes = 256;
constexpr std::size_t kMaxRuleMatchBytes = 100;
// Upper end of the clamp in repeat_due_days; a longer term is shortened to it and not refused.
constexpr std::int64_t kMaxRepeatDueDays = 365;

constexpr std::string_view kContactsStay = "Contacts stay in the book and can be renamed.";
constexpr std::string_view kPlainStockNote = "Approved assistant stock movement";
// Takes the place of the plain note when a discard exceeds the stock, so the recorded movement
// itself shows that the override was approved.
constexpr std::string_view kOversellStockNote = "Approved assistant preview: stock oversell";

// Narrows the view from both ends and copies once at the end. Text made only of blanks gives an
// empty string, which the callers then pass to their length check.
std::string trimmed_text(std::string_view text) {
  // The parameter is unsigned because isspace is undefined for negative values, which a plain char
  // can hold for bytes of UTF-8 text.
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

// Changes ASCII letters only and leaves bytes from 0x80 up as they are, so UTF-8 sequences stay
// whole. As a result "ANN" and "ann" compare equal, but "É" and "é" do not.
std::string ascii_lower_text(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) {
    return static_cast<char>(c < 0x80 ? std::tolower(c) : c);
  });
  return text;
}

// A name already in use is reported in the preview as a duplicate and does not stop the plan; the
// step is pushed all the same.
core::Status plan_contact_create(PlannerContext& context, const core::Json& op) {
  const std::string given = TAVORO_TRY(plan_text(op, "name"));
  const std::string name = trimmed_text(given);
  TAVORO_TRY(require_text_within(name, kMaxContactNameBytes));
  // Read by the name alone, case aside, by the name's index.
  const core::Json contacts =
      TAVORO_TRY(plan_read(context, "listContacts", {core::Json{{"name", name}}}));
  // The listed names are compared again here, so only a full match, case aside, is reported as a
  // duplicate.
  if (contacts.is_array()) {
    const std::string wanted = ascii_lower_text(name);
    const bool taken = std::ranges::any_of(contacts, [&wanted](const core::Json& contact) {
      const core::Json listed = json_member_or_null(contact, "name");
      return listed.is_string() && ascii_lower_text(listed.get<std::string>()) == wanted;
    });
    if (taken) {
      context.plan.preview.duplicates.emplace_back("A contact with this name already exists.");
    }
  }
  TAVORO_TRY(push_plan_step(context, "upsertContact",
                            {core::Json{{"name", name},
                                        {"kind", json_member_or_null(op, "kind")},
                                        {"phone", json_member_or_null(op, "phone")},
                                        {"taxId", json_member_or_null(op, "kraPin")}}}));
  mark_not_undoable(context, std::string(kContactsStay));
  push_preview_line(context, "Create contact", std::nullopt, name);
  return {};
}

// Builds two full inputs for upsertContact, the contact as stored and the contact as patched. The
// first becomes the undo, the second the step.
core::Status plan_contact_update(PlannerContext& context, const core::Json& op) {
  const std::string id = TAVORO_TRY(plan_text(op, "id"));
  const core::Json contact = TAVORO_TRY(find_named_record(context, "listContacts", id));
  core::Json before = core::Json::object();
  before["id"] = id;
  // Kind and email cannot be patched here but are copied too, so that the step and the undo both
  // carry the stored values.
  for (const std::string_view field : {"kind", "name", "phone", "taxId", "email"}) {
    before[std::string(field)] = json_member_or_null(contact, field);
  }
  // Copied before the patch is applied, otherwise the undo would hold the new values.
  core::Json after = before;
  const core::Json patch = json_member_or_null(op, "patch");
  static constexpr std::pair<std::string_view, std::string_view> kPatchFields[] = {
      {"name", "name"}, {"phone", "phone"}, {"kraPin", "taxId"}};
  for (const auto& [patch_field, contact_field] : kPatchFields) {
    core::Json value = json_member_or_null(patch, patch_field);
    // Null means the field was not given. A patch with only kraPin therefore changes taxId and
    // keeps name and phone, and no field can be emptied by sending null.
    if (!value.is_null()) after[std::string(contact_field)] = std::move(value);
  }
  TAVORO_TRY(push_plan_step(context, "upsertContact", {std::move(after)}));
  push_undo_restore(context, "upsertContact", {std::move(before)}, "listContacts", record_of(id));
  push_preview_line(context, "Edit contact", std::nullopt, "Updated contact details");
  return {};
}

// The match is stored in lower case while the label keeps the case as typed: "Rent" gives the
// match "rent" and the label "Details containing Rent".
core::Status plan_rule_create(PlannerContext& context, const core::Json& op) {
  const std::string given = TAVORO_TRY(plan_text(op, "match"));
  const std::string match = trimmed_text(given);
  TAVORO_TRY(require_text_within(match, kMaxRuleMatchBytes));
  const std::string category = TAVORO_TRY(plan_text(op, "categoryId"));
  // The account found is not used; the read is there so that an unknown category fails before a
  // step is planned.
  TAVORO_TRY(find_named_record(context, "listAccounts", category));
  const std::string label = "Details containing " + match;
  const std::size_t step = TAVORO_TRY(push_plan_step(
      context, "addRule",
      {core::Json{
          {"priority", 100},
          {"match", {{"descriptionIncludes", core::Json::array({ascii_lower_text(match)})}}},
          {"accountId", category},
          {"label", label}}}));
  // Comes after addRule so that the new rule is already in place when the rules are applied. The
  // undo entry below points at the addRule step, whose index was kept.
  TAVORO_TRY(push_plan_step(context, "applyRules", {}));
  push_undo_created(context, step, "rules", "deleteRule");
  push_preview_line(context, "Create categorisation rule", std::nullopt, label);
  return {};
}

// Turns the invoice's own term into a number of days for its repeats. Issued 2024-02-01 and due
// 2024-03-01 gives 29; a due date before the issue date gives 0, and two years give 365.
core::Result<std::int64_t> repeat_due_days(const core::Json& invoice) {
  const std::string issued = TAVORO_TRY(plan_text(invoice, "issueDate"));
  TAVORO_TRY(core::parse_iso_date(issued));
  const std::string due = TAVORO_TRY(plan_text(invoice, "dueDate"));
  TAVORO_TRY(core::parse_iso_date(due));
  const std::int64_t days = TAVORO_TRY(core::days_between(issued, due));
  return std::clamp<std::int64_t>(days, 0, kMaxRepeatDueDays);
}

// Who is billed, the lines, notes and dimensions come from the stored invoice; the schedule comes
// from the operation, whose count is passed on as maxCount. The comparison with true makes a
// missing autoIssue false and not null, so repeats are issued by themselves only when that was
// asked for.
core::Status plan_recurring_create(PlannerContext& context, const core::Json& op) {
  const std::string from = TAVORO_TRY(plan_text(op, "fromInvoiceId"));
  const core::Json invoice = TAVORO_TRY(load_plan_document(context, "getInvoice", from));
  const std::int64_t due_days = TAVORO_TRY(repeat_due_days(invoice));
  const std::string number = TAVORO_TRY(plan_text(invoice, "number"));
  const std::size_t step = TAVORO_TRY(
      push_plan_step(context, "saveRecurring",
                     {core::Json{{"name", "Repeat " + number},
                                 {"contactId", json_member_or_null(invoice, "contactId")},
                                 {"lines", json_member_or_null(invoice, "lines")},
                                 {"notes", json_member_or_null(invoice, "notes")},
                                 {"dims", json_member_or_null(invoice, "dims")},
                                 {"frequency", json_member_or_null(op, "frequency")},
                                 {"startDate", json_member_or_null(op, "startDate")},
                                 {"endDate", json_member_or_null(op, "endDate")},
                                 {"maxCount", json_member_or_null(op, "count")},
                                 {"dueDays", due_days},
                                 {"autoIssue", json_member_or_null(op, "autoIssue") == true}}}));
  push_undo_created(context, step, "recurring_invoices", "deleteRecurring");
  const std::string frequency = TAVORO_TRY(plan_text(op, "frequency"));
  const std::string start = TAVORO_TRY(plan_text(op, "startDate"));
  push_preview_line(context, "Schedule repeating invoice", std::nullopt,
                    frequency + " from " + start);
  return {};
}

// Translates the assistant's word into the ledger's kind. The returned view points at a string
// literal, so it stays valid after the call. An unlisted word is reported as a storage error, not
// as a mistake in the input.
core::Result<std::string_view> stock_move_kind(std::string_view reason) {
  static constexpr std::pair<std::string_view, std::string_view> kKinds[] = {
      {"count", "count"},
      {"damaged", "discard"},
      {"bought", "purchase"},
      {"returned", "return_in"}};
  for (const auto& [word, kind] : kKinds) {
    if (word == reason) return kind;
  }
  return std::unexpected(core::storage_error());
}

// The stock ledger reads a movement's dimensions under the assistant's own
// names (branchId, departmentId, projectId), not the journal's: the journal's
// form would be refused by the very step it is planned for.
core::Json stock_move_dims(const core::Json& dims) {
  // All three names are set, with null for a dimension that was not given.
  core::Json engine = core::Json::object();
  for (const std::string_view name : {"branchId", "departmentId", "projectId"}) {
    engine[std::string(name)] = json_member_or_null(dims, name);
  }
  return engine;
}

// A listed or requested quantity in thousandths, as its decimal text reads.
core::Result<std::int64_t> quantity_thousandths(std::string_view text) {
  // Whole thousandths make sums and comparisons exact: "2.5" is 2500.
  return core::parse_decimal(text, core::kQuantityScale, core::kQuantityIntegerDigits);
}

// Adds the cost, the paying account and the VAT to a movement the caller has already begun. It
// must run before that movement is pushed as a step.
core::Status add_stock_purchase(PlannerContext& context, const core::Json& op,
                                const core::Json& item, const core::Json& book,
                                std::string_view today, core::Json& movement) {
  const bool inclusive = TAVORO_TRY(plan_amount_basis(op));
  const std::string paid_from = TAVORO_TRY(plan_text(op, "paidFromAccountId"));
  const core::Json account = TAVORO_TRY(find_named_record(context, "listAccounts", paid_from));
  const core::Json role = json_member_or_null(account, "role");
  // The account has to be one that money can leave: not archived, and with the role cash, bank or
  // mobileMoney.
  if (json_member_or_null(account, "archived") == true ||
      !(role == "cash" || role == "bank" || role == "mobileMoney")) {
    return std::unexpected(
        core::EngineError{"WRONG_ACCOUNT_CLASS",
                          "Choose the cash, bank or M-PESA account that paid for this purchase."});
  }
  const core::Amount unit_cost = TAVORO_TRY(plan_money(op, "unitCost"));
  // Zero is allowed, so goods received free of charge can be recorded.
  if (unit_cost < 0) {
    return std::unexpected(core::invalid_amount("A unit cost cannot be negative."));
  }
  // In a book that is not VAT registered this class stays, whatever the item says.
  std::string tax_class = "non_vat";
  if (json_member_or_null(book, "vatRegistered") == true) {
    tax_class = TAVORO_TRY(plan_text(item, "taxClass"));
  }
  // Only the standard class takes a rate from the pack, the one for the movement's date. The other
  // accepted classes keep 0, and an unknown class is refused so that it cannot pass as untaxed.
  std::uint32_t rate = 0;
  if (tax_class == "standard") {
    rate = TAVORO_TRY(plan_pack_rate(book, today));
  } else if (tax_class != "zero_rated" && tax_class != "exempt" && tax_class != "non_vat") {
    return std::unexpected(
        core::out_of_coverage("Choose an item tax class supported by the dated tax pack."));
  }
  movement["unitCost"] = unit_cost;
  movement["costIncludesVat"] = inclusive;
  movement["paidFromAccountId"] = paid_from;
  movement["vat"] = core::Json{{"class", tax_class}, {"rateBps", rate}};
  const std::string account_name = TAVORO_TRY(plan_text(account, "name"));
  context.plan.preview.interpretation.push_back("Purchase tax class: " + tax_class +
                                                ", from the item and book's dated tax pack. "
                                                "Paid from " +
                                                account_name + ".");
  return {};
}

// The movement is built in stages: the common fields, then those of a purchase, then the oversell
// override and the eTIMS flag. The step gets the result, so every change to the movement has to be
// made before push_plan_step.
core::Status plan_stock_adjust(PlannerContext& context, const core::Json& op) {
  const std::string item_id = TAVORO_TRY(plan_text(op, "itemId"));
  const core::Json item = TAVORO_TRY(find_named_record(context, "stockItems", item_id));
  // Compared with true, so an item without the flag is refused as well as one with tracking off.
  if (json_member_or_null(item, "trackQuantity") != true) {
    return std::unexpected(
        core::invalid_input("Turn quantity tracking on before recording a stock movement."));
  }
  // This number goes into the step. The same text is parsed again further down into thousandths,
  // which serve for the comparison with the stock and for the preview.
  const double quantity = TAVORO_TRY(plan_quantity(op));
  const std::string reason = TAVORO_TRY(plan_text(op, "reason"));
  const std::string_view kind = TAVORO_TRY(stock_move_kind(reason));
  const std::string today = TAVORO_TRY(ai_today(context.books, context.calls.context_reads));
  changes::AiPreview& preview = context.plan.preview;
  preview.interpretation.push_back("Stock movement date: " + today +
                                   ", today in the book's time zone.");
  core::Json movement{{"itemId", item_id},
                      {"date", today},
                      {"kind", kind},
                      {"quantity", quantity},
                      {"note", kPlainStockNote},
                      {"dims", stock_move_dims(json_member_or_null(op, "dims"))}};
  const core::Json book = TAVORO_TRY(plan_read(context, "aiBookContext", {}));
  if (kind == "purchase") {
    TAVORO_TRY(add_stock_purchase(context, op, item, book, today, movement));
  } else if (!json_member_or_null(op, "unitCost").is_null() ||
             !json_member_or_null(op, "paidFromAccountId").is_null()) {
    // Cost fields on a count, discard or return are refused and not dropped, so the user is not
    // left thinking that a payment was recorded.
    return std::unexpected(
        core::invalid_input("Payment account and unit cost apply only to stock purchases."));
  }
  const core::Json on_hand = json_member_or_null(item, "quantity");
  const std::string requested_text = TAVORO_TRY(plan_text(op, "quantity"));
  const std::int64_t requested = TAVORO_TRY(quantity_thousandths(requested_text));
  // The stock on hand arrives as a floating-point number. Going through its shortest decimal text
  // avoids binary rounding: 2.3 becomes "2.3" and then exactly 2300.
  const std::optional<std::string> listed =
      on_hand.is_number() ? core::shortest_decimal_text(on_hand.get<double>()) : std::nullopt;
  if (!listed) return std::unexpected(core::storage_error());
  const std::int64_t held = TAVORO_TRY(quantity_thousandths(*listed));
  // Only a discard can take out more than is held, as a count replaces the stock and the other
  // kinds add to it. Discarding exactly what is held needs no approval.
  if (kind == "discard" && requested > held) {
    preview.approval_required = true;
    preview.warnings.emplace_back(
        "This movement exceeds the stock on hand. Approval records the override.");
    movement["confirmOversell"] = true;
    movement["note"] = kOversellStockNote;
  }
  movement["etims"] = json_member_or_null(book, "etims");
  if (json_member_or_null(book, "etims") == true) mark_etims_send(context);
  const std::size_t step = TAVORO_TRY(push_plan_step(context, "recordStockMove", {movement}));
  context.plan.undo.push_back({changes::Undo::StockDelta{step}});
  // Links the step to its preview line by index. The line is pushed only further down, so the
  // present size is the index it will get; another line pushed in between would break the link.
  context.plan.stock_lines.push_back({step, context.plan.preview.lines.size()});
  // A count sets the stock, so its result is the requested quantity itself. With 5 held,
  // discarding 7 gives 5000 - 7000 = -2000, and buying 2.5 gives 5000 + 2500 = 7500.
  std::int64_t after = requested;
  if (kind == "discard") {
    after = held - requested;
  } else if (kind != "count") {
    // This sum is checked, so an overflow ends the plan and no wrong quantity reaches the preview.
    const core::Result<core::Amount> sum = core::add_amounts(held, requested);
    if (!sum) return std::unexpected(core::storage_error());
    after = *sum;
  }
  const std::string name = TAVORO_TRY(plan_text(item, "name"));
  push_preview_line(context, "Adjust " + name, *listed, format_thousandths(after));
  return {};
}

}  // namespace

core::Status plan_setup_op(PlannerContext& context, const core::Json& operation) {
  using Planner = core::Status (*)(PlannerContext&, const core::Json&);
  // A new setup operation needs a row here and a planner with this signature.
  static constexpr std::pair<std::string_view, Planner> kSetupPlanners[] = {
      {"contact.create", plan_contact_create}, {"contact.update", plan_contact_update},
      {"rule.create", plan_rule_create},       {"recurring.create", plan_recurring_create},
      {"stock.adjust", plan_stock_adjust},
  };
  const core::Json op = json_member_or_null(operation, "op");
  for (const auto& [name, planner] : kSetupPlanners) {
    // The JSON value is compared directly with the name, so a missing or non-text op matches no
    // row and ends in the refusal below.
    if (op == name) return planner(context, operation);
  }
  return std::unexpected(core::out_of_coverage("Unknown setup operation."));
}

}  // namespace tavoro::db
