// Choosing the reader of one export file: an IIF list by its name, Tally's XML by
// its first mark-up, anything else as a table for the chosen product's readers.
#include <algorithm>

#include "importers/reading.hpp"
#include "importers/switch/switch_readers.hpp"

namespace tavoro::importers {
namespace {

// Leading byte-order marks (U+FEFF in UTF-8) and white space.
std::string_view without_marks(std::string_view text) {
  // Marks and white space may come in any order and number, so each turn takes one off the front
  // and looks again. Every turn shortens the view or returns, and an empty view returns at once.
  while (true) {
    if (text.starts_with("\xEF\xBB\xBF")) {
      text.remove_prefix(3);
    } else if (!text.empty() && (text.front() == ' ' || text.front() == '\t' ||
                                 text.front() == '\r' || text.front() == '\n')) {
      text.remove_prefix(1);
    } else {
      return text;
    }
  }
}

// `prefix` must be given in lower case, since only the head of `text` is lowered before the two
// are compared: "<ENVELOPE>" matches "<envelope". A text shorter than the prefix is no match.
bool starts_with_any_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && lower_text(text.substr(0, prefix.size())) == prefix;
}

// True when a reader took the rows as a report it knows. "sheet" has no table reader here, so it
// ends in false with `file` untouched.
bool read_table(const Rows& rows, std::string_view name, std::string_view system,
                const Currency& currency, SwitchFile& file) {
  // Both QuickBooks products share one reader, which is not told which of them was chosen.
  if (system == "quickbooks" || system == "quickbooksDesktop") {
    return switching::read_quickbooks_table(rows, name, currency, file);
  }
  if (system == "sage") return switching::read_sage_table(rows, name, currency, file);
  if (system == "zoho") return switching::read_zoho_table(rows, name, currency, file);
  if (system == "tally") return switching::read_tally_table(rows, name, currency, file);
  return false;
}

// An absent value leaves its key out of the record instead of writing null; a text that is present
// but empty is still written.
void put(core::Json& out, std::string_view key, const std::optional<std::string>& text) {
  if (text) out[std::string(key)] = *text;
}

}  // namespace

bool is_switch_system(std::string_view system) {
  return system == "quickbooks" || system == "quickbooksDesktop" || system == "sage" ||
         system == "tally" || system == "zoho" || system == "sheet";
}

SwitchFile read_switch_file(const SwitchFileInput& input, std::string_view system,
                            const Currency& currency) {
  SwitchFile file;
  // Set before any reader runs, so a file nobody knows still names the system it was read for.
  file.system = std::string(system);
  const std::string lower_name = lower_text(input.name);
  // A text decides the route: when one is given, `sheets` is not looked at.
  if (input.text) {
    const std::string_view text = without_marks(*input.text);
    // The name is tested before the contents, so an .iif file goes to the list reader whatever its
    // text begins with. Neither this test nor the XML one below asks which system was chosen.
    if (lower_name.ends_with(".iif")) {
      switching::read_iif(text, currency, file);
    } else if (starts_with_any_case(text, "<?xml") || starts_with_any_case(text, "<envelope")) {
      switching::read_tally_xml(text, currency, file);
    } else {
      // A text past the cell budget is no table any reader knows.
      if (const auto rows = parse_csv(text)) read_table(*rows, input.name, system, currency, file);
    }
  } else {
    for (const Sheet& sheet : input.sheets) {
      // Each sheet gets a record of its own, so nothing a reader wrote before refusing a sheet can
      // reach the result. The system is set again because the whole record replaces `file`.
      SwitchFile of_sheet;
      of_sheet.system = file.system;
      if (!read_table(sheet.rows, input.name, system, currency, of_sheet)) continue;
      // The first sheet a reader knows is the report; a workbook's other sheets
      // are its notes and options.
      file = std::move(of_sheet);
      break;
    }
  }
  // Runs after every route, also when no reader took the file.
  switching::settle_kinds(file);
  return file;
}

// Plain members are written even when empty, so lists arrive as []; optional ones appear only when
// known. Amounts stay whole numbers in minor units.
core::Json to_json(const SwitchFile& file) {
  core::Json out{{"system", file.system}, {"kinds", file.kinds}};
  put(out, "title", file.title);
  put(out, "company", file.company);
  put(out, "asAt", file.as_at);
  out["opening"] = file.opening;
  core::Json accounts = core::Json::array();
  for (const SwitchAccount& a : file.accounts) {
    core::Json item{{"key", a.key}};
    put(item, "code", a.code);
    item["name"] = a.name;
    put(item, "kind", a.kind);
    put(item, "role", a.role);
    put(item, "typeLabel", a.type_label);
    put(item, "parent", a.parent);
    accounts.push_back(std::move(item));
  }
  out["accounts"] = std::move(accounts);
  core::Json balances = core::Json::array();
  for (const SwitchBalance& b : file.balances) {
    core::Json item{{"key", b.key}};
    put(item, "code", b.code);
    item["name"] = b.name;
    item["amount"] = b.amount;
    balances.push_back(std::move(item));
  }
  out["balances"] = std::move(balances);
  // Two figures in a fixed order, debit then credit; without a total row in the report the key is
  // missing.
  if (file.printed_totals) {
    out["printedTotals"] =
        core::Json::array({file.printed_totals->first, file.printed_totals->second});
  }
  core::Json contacts = core::Json::array();
  for (const SwitchContact& c : file.contacts) {
    core::Json item{{"side", c.side}, {"name", c.name}};
    put(item, "taxId", c.tax_id);
    put(item, "email", c.email);
    put(item, "phone", c.phone);
    contacts.push_back(std::move(item));
  }
  out["contacts"] = std::move(contacts);
  core::Json documents = core::Json::array();
  for (const SwitchDocument& d : file.documents) {
    core::Json item{
        {"side", d.side}, {"number", d.number}, {"contact", d.contact}, {"date", d.date}};
    put(item, "dueDate", d.due_date);
    item["total"] = d.total;
    item["outstanding"] = d.outstanding;
    documents.push_back(std::move(item));
  }
  out["documents"] = std::move(documents);
  core::Json allocations = core::Json::array();
  for (const SwitchAllocation& a : file.allocations) {
    core::Json item{{"party", a.party}, {"reference", a.reference}, {"amount", a.amount}};
    put(item, "date", a.date);
    put(item, "billDate", a.bill_date);
    // The optional is tested and not its number, so a term of 0 days is still written.
    if (a.due_days) item["dueDays"] = *a.due_days;
    allocations.push_back(std::move(item));
  }
  out["allocations"] = std::move(allocations);
  core::Json transactions = core::Json::array();
  for (const SwitchTransaction& t : file.transactions) {
    core::Json lines = core::Json::array();
    for (const SwitchTransactionLine& line : t.lines) {
      lines.push_back(core::Json{{"account", line.account}, {"amount", line.amount}});
    }
    core::Json item{{"date", t.date}};
    put(item, "number", t.number);
    put(item, "memo", t.memo);
    item["lines"] = std::move(lines);
    transactions.push_back(std::move(item));
  }
  out["transactions"] = std::move(transactions);
  core::Json issues = core::Json::array();
  for (const Issue& issue : file.issues) {
    issues.push_back(
        core::Json{{"row", issue.row}, {"message", issue.message}, {"raw", issue.raw}});
  }
  out["issues"] = std::move(issues);
  return out;
}

}  // namespace tavoro::importers
