// The comparisons between what the person typed and what a plan does.
#include "db/ai/intent_checks.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>

#include "core/actor.hpp"
#include "core/book_today.hpp"
#include "core/compact_json.hpp"
#include "core/money.hpp"
#include "core/money_text.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/ai/book_context.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

using Names = std::span<const std::string_view>;

// Strings under these keys are parsed as decimal money by collect_planned and dedup_normal_form,
// at whatever depth they appear. A new money field has to be added here, or "5" and "5.00" would
// give different dedup keys and the amount would not be compared with the typed request.
constexpr std::string_view kMoneyFields[] = {"amount", "unitPrice", "unitCost", "estimatedCost",
                                             "over",   "cost",      "residual", "proceeds"};
// The money fields that value_trust_sources labels. The list is kept apart from kMoneyFields, so
// adding a key to one does not change the other.
constexpr std::string_view kTrustedMoneyFields[] = {"amount", "unitPrice", "unitCost",
                                                    "cost",   "residual",  "proceeds"};
// Fields naming a book record. They get a source label but are never marked as typed, because the
// typed evidence holds no record ids to match them with.
constexpr std::string_view kTrustedIdFields[] = {"accountId",         "moneyAccountId",
                                                 "fundingAccount",    "proceedsAccount",
                                                 "paidFromAccountId", "contactId"};
// Their text is collected as it stands and compared by exact string, so a planned date only
// matches a typed one in the same YYYY-MM-DD form.
constexpr std::string_view kDateFields[] = {"date",    "dueDate",         "validUntil", "startDate",
                                            "endDate", "acquisitionDate", "paymentDate"};
// Dropped from the dedup normal form at every depth, so rewording a note does not make a repeated
// operation look new.
constexpr std::string_view kFreeTextFields[] = {"details", "notes", "description"};
// Their previewed result's `total` is an amount the plan uses.
constexpr std::string_view kTotalMethods[] = {
    "createInvoice",   "createQuote",         "updateDraftInvoice",   "createBill",
    "updateDraftBill", "createPurchaseOrder", "billFromPurchaseOrder"};
// Searched for in lower-cased messages to accept a zero approval threshold. The trailing space is
// part of the match: "every bill" counts, "everything" does not.
constexpr std::string_view kAllWords[] = {"all ", "every ", "any ", "each "};

// The only label that goes with trusted = true in value_trust_sources, and only when the value is
// not tainted.
constexpr std::string_view kTypedLabel = "Typed request";
constexpr std::string_view kResolvedLabel = "Resolved book record; review before approving";
constexpr std::string_view kUntrustedLabel =
    "Untrusted thread content; check against the source document";

// How far back check_earlier_proposals looks, in milliseconds: 7 * 86,400 * 1000 = 604,800,000.
constexpr std::int64_t kSevenDaysMs = 7LL * 86'400 * 1000;

bool holds(Names names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

// Changes only a to z, so the result does not depend on the locale and the bytes of multi-byte
// UTF-8 characters stay as they are. Document numbers are compared after both sides have gone
// through it.
std::string ascii_upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Quantities are whole thousandths throughout: "12" becomes 12000 and "2.125" becomes 2125. Typed
// and planned quantities both pass through here, which is what makes them comparable with ==.
core::Result<std::int64_t> read_quantity(std::string_view text) {
  return core::parse_decimal(text, core::kQuantityScale, core::kQuantityIntegerDigits);
}

// The keys of an object in ascending order: the engine's objects keep their
// insertion order, and every walk here must not depend on it.
std::vector<std::string> sorted_keys(const core::Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  std::ranges::sort(keys);
  return keys;
}

// A group that took no part in the match gives an empty string, which add_amount relies on when a
// number has no k or m.
std::string text_of(const std::ssub_match& match) {
  return match.str();
}

// Compiled once per typed_message_evidence call and shared by its messages. The patterns overlap,
// so add_message_evidence has to apply them in a fixed order: dates and document numbers first,
// then quantities, and amounts on what is left.
struct EvidencePatterns {
  // Checks the shape only; a month of 13 would match too.
  std::regex date{R"(\b\d{4}-\d{2}-\d{2}\b)"};
  std::regex document{R"(\b(?:INV|BILL|PO|REQ)-[A-Z0-9]+\b)", std::regex::icase};
  // Group 1 is the number without its unit. A unit word must follow after white space, otherwise
  // the number is left for the amount pattern.
  std::regex quantity{R"(\b(\d+(?:\.\d{1,3})?)\s+(?:units?|items?|bags?|kg|litres?|hours?)\b)",
                      std::regex::icase};
  // Group 1 is the number with its sign and commas, group 2 the optional k or m. The closing word
  // boundary rejects a number that runs into other letters: "15x" gives no amount, while "1.5k"
  // gives "1.5" and "k".
  std::regex amount{R"((?:\b(?:kes|ksh|sh)\s*)?(-?\d[\d,]*(?:\.\d{1,2})?)\s*([km])?\b)",
                    std::regex::icase};
};

// Turns one match of the amount pattern into minor units. "1.5k" is parsed as 150 minor units and
// multiplied by 1000, giving 150000, which is 1500.00.
core::Status add_amount(const std::smatch& match, AiEvidence& evidence) {
  std::string digits = text_of(match[1]);
  std::erase(digits, ',');
  const auto read = core::parse_money_decimal(digits);
  // A number the money parser refuses is passed over, since a message may hold long digit runs
  // that are not amounts. A readable number that grows too large through its multiplier fails the
  // call instead.
  if (!read) return {};
  const std::string multiplier = ascii_lower(text_of(match[2]));
  const std::int64_t factor = multiplier == "k" ? 1'000 : multiplier == "m" ? 1'000'000 : 1;
  std::int64_t value = 0;
  // The product is checked before use because signed overflow is undefined: "9999999999999m" is
  // 999,999,999,999,900 minor units times 1,000,000, far beyond 64 bits.
  if (__builtin_mul_overflow(*read, factor, &value)) {
    return std::unexpected(core::unsafe_amount());
  }
  // A product that fits in 64 bits can still lie outside the range allowed for an amount.
  const core::Amount safe = TAVORO_TRY(core::safe_amount(value));
  evidence.amounts.push_back(safe);
  return {};
}

// Each kind of evidence is blanked out of the text before the next overlapping kind is read, so
// one piece of text is not counted twice. Results are appended, and evidence from earlier messages
// stays.
core::Status add_message_evidence(const EvidencePatterns& patterns, const std::string& message,
                                  AiEvidence& evidence) {
  for (std::sregex_iterator it(message.begin(), message.end(), patterns.date), end; it != end;
       ++it) {
    evidence.dates.push_back(it->str());
  }
  for (std::sregex_iterator it(message.begin(), message.end(), patterns.document), end; it != end;
       ++it) {
    evidence.document_numbers.push_back(ascii_upper(it->str()));
  }
  // Left in place, "2025-03-01" would be read as the amounts 2025, -3 and -1, and "INV-0042" as
  // -42. A space is put in rather than nothing, so that the text on either side does not join into
  // a new number.
  std::string rest = std::regex_replace(message, patterns.date, " ");
  rest = std::regex_replace(rest, patterns.document, " ");
  for (std::sregex_iterator it(rest.begin(), rest.end(), patterns.quantity), end; it != end; ++it) {
    // Unlike an unreadable amount, a quantity outside the precision rules fails the whole call:
    // the unit word has already shown that the number is meant as a quantity.
    const std::int64_t thousandths = TAVORO_TRY(read_quantity(text_of((*it)[1])));
    evidence.quantities.push_back(thousandths);
  }
  // Without this "12 bags" would also be evidence for an amount of 12.00.
  rest = std::regex_replace(rest, patterns.quantity, " ");
  for (std::sregex_iterator it(rest.begin(), rest.end(), patterns.amount), end; it != end; ++it) {
    TAVORO_TRY(add_amount(*it, evidence));
  }
  return {};
}

// ---- what the plan uses ---------------------------------------------------------

struct PlannedValues {
  // Minor units, from money fields and previewed totals alike. check_change_intent sorts them and
  // removes repeats before comparing.
  std::vector<std::int64_t> amounts;
  // Thousandths, in the order met.
  std::vector<std::int64_t> quantities;
  std::vector<std::string> dates;
};

// Walks operations to any depth, so the "over" inside a policy and the "unitPrice" inside a line
// are found alike. Only strings are collected; a number, boolean or null under a known key adds
// nothing.
core::Status collect_planned(const core::Json& value, PlannedValues& planned) {
  if (value.is_array()) {
    for (const core::Json& element : value) TAVORO_TRY(collect_planned(element, planned));
    return {};
  }
  if (!value.is_object()) return {};
  for (const auto& [key, member] : value.items()) {
    if (member.is_string()) {
      const std::string& text = member.get_ref<const std::string&>();
      if (holds(kMoneyFields, key)) {
        // A planned amount that cannot be read ends the check with its error, whereas an
        // unreadable typed one is passed over.
        const core::Amount amount = TAVORO_TRY(core::parse_money_decimal(text));
        planned.amounts.push_back(amount);
      } else if (key == "quantity") {
        const std::int64_t thousandths = TAVORO_TRY(read_quantity(text));
        planned.quantities.push_back(thousandths);
      } else if (holds(kDateFields, key)) {
        planned.dates.push_back(text);
      }
      continue;
    }
    TAVORO_TRY(collect_planned(member, planned));
  }
  return {};
}

// Lets a person type the total of a document instead of its line prices: for 3 units at 1500.50, a
// previewed total of 4501.50 makes that typed figure count as used. The total is then also a
// planned amount, and is itself reported when nobody typed it.
core::Status add_previewed_totals(const changes::Plan& plan, std::vector<std::int64_t>& amounts) {
  // Steps and expected results are paired by index; the shorter list sets the bound, so a plan
  // without results adds no totals.
  const std::size_t count = std::min(plan.steps.size(), plan.expected.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (!holds(kTotalMethods, plan.steps[i].method)) continue;
    const core::Json& result = plan.expected[i];
    if (!result.is_object()) continue;
    const auto total = result.find("total");
    if (total == result.end() || !total->is_number_integer()) continue;
    // Read according to its stored sign type: taking a large unsigned total through the signed
    // type could turn it negative before safe_amount sees it.
    const core::Wide wide = total->is_number_unsigned()
                                ? static_cast<core::Wide>(total->get<std::uint64_t>())
                                : static_cast<core::Wide>(total->get<std::int64_t>());
    const core::Amount amount = TAVORO_TRY(core::safe_amount(wide));
    amounts.push_back(amount);
  }
  return {};
}

std::int64_t magnitude(std::int64_t value) {
  return value < 0 ? -value : value;
}

// Signs are ignored because a typed "250" may be planned as -250 and still be the same money.
bool same_magnitude_in(std::span<const std::int64_t> list, std::int64_t value) {
  return std::ranges::any_of(list,
                             [&](std::int64_t x) { return magnitude(x) == magnitude(value); });
}

// Writes three decimals each time: 7000 gives "7.000" and 2125 gives "2.125". The typed quantities
// shown with it carry no sign, since their pattern captures digits only.
std::string format_quantity(std::int64_t thousandths) {
  const std::int64_t whole = thousandths / 1000;
  const std::int64_t rest = magnitude(thousandths % 1000);
  std::string fraction = std::to_string(rest);
  // The remainder is at most 999, so it has one to three digits and the subtraction cannot wrap.
  fraction.insert(0, 3 - fraction.size(), '0');
  return std::to_string(whole) + "." + fraction;
}

// ---- the checks ------------------------------------------------------------------

core::Result<std::string> required_text(const core::Json& object, std::string_view key,
                                        bool missing_is_storage) {
  // A value that is present but not a string is treated as missing.
  const auto found = object.find(key);
  if (found != object.end() && found->is_string()) return found->get<std::string>();
  // The flag decides how the gap is reported: as a storage error where the caller counts on the
  // text being there, or as a request to provide it where the proposal may have left it out.
  if (missing_is_storage) return std::unexpected(core::storage_error());
  return std::unexpected(core::missing_value("Provide " + std::string(key) + "."));
}

// Approval thresholds are held to a stricter rule than other amounts: one without typed support
// stops the check with an error instead of adding a mismatch to the preview.
core::Status check_thresholds(const core::Json& operations, const AiEvidence& evidence,
                              std::span<const std::string> typed) {
  for (const core::Json& operation : operations) {
    const auto op = operation.find("op");
    if (op == operation.end() || *op != "approval_policy.save") continue;
    const auto policy = operation.find("policy");
    // Takes the place of an absent or malformed policy, so that this case ends in the same
    // "Provide over." error as a policy without a threshold.
    const core::Json empty = core::Json::object();
    const std::string over = TAVORO_TRY(required_text(
        policy != operation.end() && policy->is_object() ? *policy : empty, "over", false));
    const core::Amount threshold = TAVORO_TRY(core::parse_money_decimal(over));
    // Compares the signed value exactly: "5000.00" is 500000 and needs "5,000" or an equal form in
    // a message. Zero is excluded, so typing 0 does not support a zero threshold.
    const bool typed_amount =
        threshold != 0 && std::ranges::find(evidence.amounts, threshold) != evidence.amounts.end();
    // A zero threshold is accepted only through one of kAllWords, as in "Every bill needs my
    // approval".
    const bool typed_all = threshold == 0 && std::ranges::any_of(typed, [](const std::string& m) {
                             const std::string lower = ascii_lower(m);
                             return std::ranges::any_of(kAllWords, [&](std::string_view word) {
                               return lower.find(word) != std::string::npos;
                             });
                           });
    if (!typed_amount && !typed_all) {
      return std::unexpected(
          core::missing_value("Ask the user for the approval threshold; never infer an amount."));
    }
  }
  return {};
}

// A named document counts as used when an invoice or quote read by the plan's preconditions has
// that number, or when the number occurs anywhere in the expected results. Both `upper_expected`
// and `number` must already be in ASCII upper case.
bool document_used(const changes::Plan& plan, const std::string& upper_expected,
                   const std::string& number) {
  for (const changes::Assertion& pre : plan.pre) {
    if (pre.method != "getInvoice" && pre.method != "getQuote") continue;
    if (!pre.expected.is_object()) continue;
    const auto found = pre.expected.find("number");
    if (found != pre.expected.end() && found->is_string() &&
        ascii_upper(found->get<std::string>()) == number) {
      return true;
    }
  }
  return upper_expected.find(number) != std::string::npos;
}

core::Status check_duplicate_payment(BooksContext& books, const core::Json& operation,
                                     changes::AiPreview& preview) {
  // The three texts are asked for with the storage flag, so a gap here is reported as broken data
  // and not as a question to the user.
  const std::string invoice = TAVORO_TRY(required_text(operation, "id", true));
  const std::string date = TAVORO_TRY(required_text(operation, "date", true));
  const std::string amount_text = TAVORO_TRY(required_text(operation, "amount", true));
  const core::Amount amount = TAVORO_TRY(core::parse_money_decimal(amount_text));
  // The amount is bound in minor units, "250.00" as 25000. A reversed payment is left out, since
  // recording it again is legitimate, and one row is enough because only existence matters.
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT id FROM invoice_payments WHERE invoice_id=? AND date=? AND amount=? "
                      "AND reversal_entry_id IS NULL LIMIT 1",
                      {invoice, date, amount}));
  if (row)
    preview.duplicates.emplace_back("A payment with this invoice, date and amount already exists.");
  return {};
}

// Looks for a live entry with the same date, the same signed amount on the account and a line on
// the category with the same contact. Missing texts are reported as missing values before any
// query runs.
core::Status check_duplicate_transaction(BooksContext& books, const core::Json& operation,
                                         changes::AiPreview& preview) {
  const std::string amount_text = TAVORO_TRY(required_text(operation, "amount", false));
  const std::string date = TAVORO_TRY(required_text(operation, "date", false));
  const std::string account = TAVORO_TRY(required_text(operation, "accountId", false));
  const std::string category = TAVORO_TRY(required_text(operation, "categoryId", false));
  core::Amount amount = TAVORO_TRY(core::parse_money_decimal(amount_text));
  const auto direction = operation.find("direction");
  // Money going out is looked up as a negative line on the account: 10.00 out is searched for as
  // -1000.
  if (direction != operation.end() && *direction == "out") amount = -amount;
  const auto contact = operation.find("contactId");
  // Without a contact this binds SQL NULL, which the query compares with IS; an = would not match
  // NULL with NULL and would miss entries without a contact.
  const SqlValue contact_id = contact != operation.end() && contact->is_string()
                                  ? SqlValue(contact->get<std::string>())
                                  : SqlValue();
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT e.id FROM entries e JOIN entry_state s ON s.entry_id=e.id AND s.live=1 "
      "JOIN entry_lines l ON l.entry_id=e.id WHERE e.date=? AND l.account_id=? AND l.amount=? "
      "AND EXISTS(SELECT 1 FROM entry_lines c WHERE c.entry_id=e.id AND c.account_id=? "
      "AND c.contact_id IS ?) LIMIT 1",
      {date, account, amount, category, contact_id}));
  if (row) {
    preview.duplicates.emplace_back(
        "A transaction with this counterparty, date and amount already exists.");
  }
  return {};
}

// Compares the plan's dedup keys with those stored by the same user in the last seven days.
// plan.dedup_keys must be filled before the call, or nothing can match. A proposal's status is not
// part of the query, so rejected ones count too.
core::Status check_earlier_proposals(BooksContext& books, changes::Plan& plan,
                                     std::optional<std::string_view> change_id) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::optional<std::int64_t> now_ms = rfc3339_ms(now);
  if (!now_ms) return std::unexpected(core::storage_error());
  const std::string since = core::format_utc_millis(*now_ms - kSevenDaysMs);
  const std::string user = core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
  // julianday compares points in time, so timestamps written with different precision still order
  // correctly. Leaving out change_id keeps a stored change from matching its own keys while it is
  // being applied.
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT id,dedup_keys FROM ai_changesets WHERE user_id=? AND "
                     "julianday(created_at)>=julianday(?) AND id<>? ORDER BY created_at,id",
                     {user, since, std::string(change_id.value_or(""))}));
  for (const RowMap& row : rows) {
    const std::string id = TAVORO_TRY(row_string(row, "id"));
    const std::string_view keys_text = TAVORO_TRY(row_str(row, "dedup_keys"));
    const core::Json keys = core::parse_json(keys_text);
    // Stored keys that are not an array of strings are an error, because skipping them could hide
    // a repeat.
    if (!keys.is_array()) return std::unexpected(core::storage_error());
    bool repeats = false;
    for (const core::Json& key : keys) {
      if (!key.is_string()) return std::unexpected(core::storage_error());
      // The loop goes on after a hit so that the remaining keys still have their type checked.
      repeats = repeats ||
                std::ranges::find(plan.dedup_keys, key.get<std::string>()) != plan.dedup_keys.end();
    }
    // One message per earlier proposal, however many keys it shares with this plan.
    if (repeats) {
      plan.preview.duplicates.push_back("This looks like an earlier proposal (" + id +
                                        "). Check whether it has already been recorded.");
    }
  }
  return {};
}

}  // namespace

core::Result<AiEvidence> typed_message_evidence(std::span<const std::string> typed_messages) {
  const EvidencePatterns patterns;
  AiEvidence evidence;
  for (const std::string& message : typed_messages) {
    TAVORO_TRY(add_message_evidence(patterns, message, evidence));
  }
  // Only amounts are sorted and made unique; the other kinds keep their order and repeats.
  // "15.00", "15" and "-15" end up as -1500 and 1500. The sort has to come first because unique
  // removes only neighbouring equals.
  std::ranges::sort(evidence.amounts);
  const auto repeated = std::ranges::unique(evidence.amounts);
  evidence.amounts.erase(repeated.begin(), repeated.end());
  return evidence;
}

std::string format_money_plain(std::string_view currency, std::int64_t minor) {
  // The magnitude is taken in unsigned arithmetic because negating the smallest 64-bit value would
  // overflow as a signed number.
  const std::uint64_t size =
      minor < 0 ? 0 - static_cast<std::uint64_t>(minor) : static_cast<std::uint64_t>(minor);
  // A single digit needs a leading zero: 5 minor units are written 0.05, and 150050 splits into
  // 1500 and 50.
  const std::uint64_t cents = size % 100;
  return std::string(currency) + " " + (minor < 0 ? "-" : "") + std::to_string(size / 100) + "." +
         (cents < 10 ? "0" : "") + std::to_string(cents);
}

// `tainted` is passed down unchanged, so it covers the whole tree below the first call. Sources
// are appended to `out`, and those added before an unreadable money string remain there when the
// call fails.
core::Status value_trust_sources(const core::Json& value, std::string_view path, bool tainted,
                                 std::span<const std::int64_t> evidence_amounts,
                                 std::vector<changes::AiValueSource>& out) {
  if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      const std::string inner = std::string(path) + "[" + std::to_string(i) + "]";
      TAVORO_TRY(value_trust_sources(value[i], inner, tainted, evidence_amounts, out));
    }
    return {};
  }
  if (!value.is_object()) return {};
  const std::string untrusted_or_resolved(tainted ? kUntrustedLabel : kResolvedLabel);
  for (const std::string& key : sorted_keys(value)) {
    const core::Json& member = value.at(key);
    const std::string inner = std::string(path) + "." + key;
    if (member.is_null()) continue;
    if (holds(kTrustedMoneyFields, key)) {
      bool typed = false;
      // Money that is not a string cannot be matched and falls to the resolved or untrusted label.
      if (member.is_string()) {
        const core::Amount amount =
            TAVORO_TRY(core::parse_money_decimal(member.get_ref<const std::string&>()));
        // The sign counts here, unlike in the mismatch check: a typed 15.00 does not vouch for a
        // proposed -15.00.
        typed = std::ranges::find(evidence_amounts, amount) != evidence_amounts.end();
      }
      if (typed) {
        // Taint outweighs a match: an amount equal to a typed one keeps the untrusted label and
        // trusted = false, since the equality may be chance.
        out.push_back({inner, std::string(tainted ? kUntrustedLabel : kTypedLabel), !tainted});
      } else {
        out.push_back({inner, untrusted_or_resolved, false});
      }
    } else if (holds(kTrustedIdFields, key)) {
      out.push_back({inner, untrusted_or_resolved, false});
    } else {
      TAVORO_TRY(value_trust_sources(member, inner, tainted, evidence_amounts, out));
    }
  }
  return {};
}

// Rebuilds the value recursively with its keys in ascending order, so field order has no effect on
// the key. Array order is kept: the same lines in another order give another key.
core::Result<core::Json> dedup_normal_form(const core::Json& operation) {
  if (operation.is_array()) {
    core::Json list = core::Json::array();
    for (const core::Json& element : operation) {
      core::Json normal = TAVORO_TRY(dedup_normal_form(element));
      list.push_back(std::move(normal));
    }
    return list;
  }
  if (!operation.is_object()) return operation;
  const auto op = operation.find("op");
  // Looked up afresh in each object, so the exception for "reason" covers only fields directly in
  // the stock.adjust operation and not objects nested in it.
  const bool stock_adjust = op != operation.end() && *op == "stock.adjust";
  core::Json object = core::Json::object();
  for (const std::string& key : sorted_keys(operation)) {
    const core::Json& member = operation.at(key);
    if (member.is_null() || holds(kFreeTextFields, key)) continue;
    // The reason separates one stock adjustment from another, damaged from stolen for example;
    // elsewhere it is treated as free text.
    if (key == "reason" && !stock_adjust) continue;
    if (member.is_string() && holds(kMoneyFields, key)) {
      const core::Amount amount =
          TAVORO_TRY(core::parse_money_decimal(member.get_ref<const std::string&>()));
      // "12.5" and "12.50" both become 1250, so the way an amount is written does not change the
      // key.
      object[key] = amount;
    } else if (member.is_string() && key == "quantity") {
      const std::int64_t thousandths =
          TAVORO_TRY(read_quantity(member.get_ref<const std::string&>()));
      object[key] = thousandths;
    } else {
      core::Json normal = TAVORO_TRY(dedup_normal_form(member));
      object[key] = std::move(normal);
    }
  }
  return object;
}

// The digest covers the whole normal form, "op" included. The readable prefix shows which kind of
// operation a stored key belongs to.
core::Result<std::string> dedup_key(const core::Json& operation) {
  const std::string op = TAVORO_TRY(required_text(operation, "op", true));
  const core::Json normal = TAVORO_TRY(dedup_normal_form(operation));
  const core::Sha256Digest digest = core::sha256(core::compact_json(normal));
  return op + ":" + core::to_hex_lower(digest);
}

// Gathers typed and planned values, reports the differences in both directions, then looks for
// duplicates. Mismatches and duplicates are preview messages and do not fail the call; errors come
// from unreadable values, missing texts, unsupported thresholds and failed reads.
core::Status check_change_intent(BooksContext& books, const AiEngineCall& context_reads,
                                 changes::Plan& plan, const changes::AiChangeSave& request,
                                 std::optional<std::string_view> change_id) {
  const std::span<const std::string> typed = request.typed_messages;
  AiEvidence evidence = TAVORO_TRY(typed_message_evidence(typed));

  const core::Json context = TAVORO_TRY(ai_book_context(books, context_reads));
  const auto zone = context.find("timeZone");
  if (zone == context.end() || !zone->is_string()) {
    return std::unexpected(core::missing_value("Provide timeZone."));
  }
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // Words such as "today" are turned into dates using the book's time zone, because the calendar
  // day at one instant differs between zones.
  const std::vector<std::string> worded =
      TAVORO_TRY(core::resolve_date_words(typed, now, zone->get<std::string>()));
  // From here on a worded date is checked just like one typed in digits.
  evidence.dates.insert(evidence.dates.end(), worded.begin(), worded.end());
  const std::string currency = TAVORO_TRY(required_text(context, "currency", true));

  core::Json operations = core::Json::array();
  for (const changes::ChangeOperation& operation : request.operations) {
    operations.push_back(changes::change_operation_to_value(operation));
  }
  // Runs before any preview message is written, so an unsupported threshold ends the call with the
  // preview untouched.
  TAVORO_TRY(check_thresholds(operations, evidence, typed));

  PlannedValues planned;
  TAVORO_TRY(collect_planned(operations, planned));
  // Must come before the sort below, so that a total equal to a line price is reported once.
  TAVORO_TRY(add_previewed_totals(plan, planned.amounts));
  std::ranges::sort(planned.amounts);
  const auto repeated = std::ranges::unique(planned.amounts);
  planned.amounts.erase(repeated.begin(), repeated.end());

  // A reference into the plan: messages added before a later step fails stay in it.
  changes::AiPreview& preview = plan.preview;
  // First direction: planned money nobody typed. The loop after it reports typed money the plan
  // leaves unused, so replacing 900 by 1500.50 gives two messages.
  for (std::int64_t amount : planned.amounts) {
    if (same_magnitude_in(evidence.amounts, amount)) continue;
    preview.intent_mismatches.push_back("The plan uses " + format_money_plain(currency, amount) +
                                        "; that amount was not in your typed request. Check it "
                                        "before approving.");
  }
  for (std::int64_t amount : evidence.amounts) {
    if (same_magnitude_in(planned.amounts, amount)) continue;
    preview.intent_mismatches.push_back("You mentioned " + format_money_plain(currency, amount) +
                                        "; no planned amount uses it.");
  }
  // Quantities, dates and document numbers are checked in one direction only: typed but unused. A
  // planned quantity or date that was not typed is not reported.
  for (std::int64_t quantity : evidence.quantities) {
    if (std::ranges::find(planned.quantities, quantity) != planned.quantities.end()) continue;
    preview.intent_mismatches.push_back("The stated quantity " + format_quantity(quantity) +
                                        " is not used in this plan.");
  }
  for (const std::string& date : evidence.dates) {
    if (std::ranges::find(planned.dates, date) != planned.dates.end()) continue;
    preview.intent_mismatches.push_back("You mentioned " + date + "; no planned date uses it.");
  }
  core::Json expected = core::Json::array();
  for (const core::Json& result : plan.expected) expected.push_back(result);
  // Serialised and upper-cased once, outside the loop, to be searched for each typed document
  // number.
  const std::string upper_expected = ascii_upper(core::compact_json(expected));
  for (const std::string& number : evidence.document_numbers) {
    if (document_used(plan, upper_expected, number)) continue;
    preview.intent_mismatches.push_back("You named " + number +
                                        "; check that this plan uses the intended document.");
  }

  for (const core::Json& operation : operations) {
    const std::string op = TAVORO_TRY(required_text(operation, "op", true));
    std::string key = TAVORO_TRY(dedup_key(operation));
    // Keys are stored in operation order and must be complete before check_earlier_proposals runs
    // below.
    plan.dedup_keys.push_back(std::move(key));
    if (op == "invoice.record_payment") {
      TAVORO_TRY(check_duplicate_payment(books, operation, preview));
    } else if (op == "transaction.create") {
      TAVORO_TRY(check_duplicate_transaction(books, operation, preview));
    }
  }
  TAVORO_TRY(check_earlier_proposals(books, plan, change_id));

  // With no typed messages, each planned amount has already been listed as a mismatch; this adds
  // the general reason. A plan without amounts gets no such note.
  if (typed.empty() && !planned.amounts.empty()) {
    preview.interpretation.emplace_back(
        "No typed amount evidence is available; approval is required.");
  }
  return {};
}

}  // namespace tavoro::db
