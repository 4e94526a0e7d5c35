// Tally exports: the XML of masters (groups, ledgers with opening balances and
// bill-wise details), of vouchers and of the trial balance, and the trial
// balance saved as a spreadsheet.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>

#include "importers/reading.hpp"
#include "importers/switch/switch_readers.hpp"

namespace tavoro::importers::switching {
namespace tally_reader {
namespace {

// Deeper nesting than any export has is read as text of its parent.
constexpr std::size_t kMaxDepth = 200;
// A group's parents are followed this far, so a loop of groups ends.
constexpr std::size_t kMaxGroupChain = 64;

// One XML element. Children are held by value, so closing an element moves it whole into its
// parent. Reader keeps pointers into the finished tree, so no vector of children may change once
// collect has run. Text is the element's own, with what stood between its children joined
// together, line breaks included, which is why readers trim it.
struct Node {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;
  std::vector<Node> children;

  // First direct child with exactly this name, case included, or null. The pointer leads into this
  // node's own vector and is good only while that stays unchanged.
  const Node* child(std::string_view wanted) const {
    for (const Node& c : children) {
      if (c.name == wanted) return &c;
    }
    return nullptr;
  }
  // The child's text, without the marker Tally writes for "none".
  std::string value(std::string_view wanted) const {
    // A missing child and a blank one both give an empty string, so callers test for empty alone.
    const Node* c = child(wanted);
    return c == nullptr ? std::string() : std::string(trim_text(c->text));
  }
  std::string attribute(std::string_view wanted) const {
    for (const auto& [key, v] : attributes) {
      if (key == wanted) return v;
    }
    return {};
  }
};

// Writes one code point as one to four bytes: 0x20AC takes the third branch and gives E2 82 AC.
// Codes from 0x110000 up append nothing, which decode relies on, since its last digit can carry a
// number past the limit.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x110000) {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Entities and character references decoded; &#4; is Tally's mark of an empty
// value and reads as nothing.
std::string decode(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    const std::size_t semi = raw.find(';', i);
    // With no semicolon within twelve bytes the ampersand is plain text. Just that one byte is
    // copied, so scanning resumes right behind it and a later reference is still decoded.
    if (semi == std::string_view::npos || semi - i > 12) {
      out += raw[i];
      continue;
    }
    const std::string_view entity = raw.substr(i + 1, semi - i - 1);
    if (entity == "amp") {
      out += '&';
    } else if (entity == "lt") {
      out += '<';
    } else if (entity == "gt") {
      out += '>';
    } else if (entity == "quot") {
      out += '"';
    } else if (entity == "apos") {
      out += '\'';
    } else if (entity.starts_with('#') && entity.size() > 1) {
      const bool hex = entity[1] == 'x' || entity[1] == 'X';
      std::uint32_t code = 0;
      // At least one digit must follow the # or #x, so "&#x;" counts as malformed and is kept as
      // written.
      bool ok = entity.size() > (hex ? 2U : 1U);
      for (const char c : entity.substr(hex ? 2 : 1)) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        // The range is tested before multiplying: a code of at most 0x10FFFF times 16 plus 15
        // still fits 32 bits, so a long run of digits cannot wrap round to a valid character.
        if (digit < 0 || code > 0x10FFFF) {
          ok = false;
          break;
        }
        code = code * (hex ? 16U : 10U) + static_cast<std::uint32_t>(digit);
      }
      if (!ok) {
        out += raw.substr(i, semi - i + 1);
      } else if (code != 4) {
        append_utf8(out, code);
      }
    } else {
      // An unknown entity stays in the text as written, so a name holding a stray ampersand loses
      // nothing.
      out += raw.substr(i, semi - i + 1);
    }
    // Jumping past the semicolon means decoded output is not scanned again: "&amp;lt;" becomes
    // "&lt;" and not "<".
    i = semi;
  }
  return out;
}

// Bytes that may stand in a tag name or attribute key. parse_xml also uses the negation to skip
// from one attribute to the next.
bool name_byte(char c) {
  return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '>' && c != '/' && c != '=';
}

// The document as a tree of elements; malformed parts are skipped, never fatal.
Node parse_xml(std::string_view text) {
  // The stack holds the open elements from the outermost to the innermost. Its bottom entry is a
  // nameless root that no closing tag can pop, so stack.back() is valid throughout and text
  // outside any element has a place to go.
  std::vector<Node> stack(1);
  std::size_t i = 0;
  // Closes the innermost open element of this name together with all that were opened inside it.
  // With A, B and C open, a closing A folds C into B, B into A and A into the root. A closing tag
  // that matches nothing is ignored.
  const auto close_to = [&](std::string_view name) {
    for (std::size_t depth = stack.size(); depth > 1; --depth) {
      if (stack[depth - 1].name != name) continue;
      while (stack.size() >= depth) {
        Node done = std::move(stack.back());
        stack.pop_back();
        stack.back().children.push_back(std::move(done));
      }
      return;
    }
  };
  while (i < text.size()) {
    const std::size_t open = text.find('<', i);
    const std::size_t text_end = open == std::string_view::npos ? text.size() : open;
    if (text_end > i) stack.back().text += decode(text.substr(i, text_end - i));
    if (open == std::string_view::npos) break;
    // Comments and CDATA are handled before ordinary tags because both may contain ">", which
    // would otherwise end the tag too early. If either is left open, it runs to the end of the
    // text.
    if (text.substr(open, 4) == "<!--") {
      const std::size_t end = text.find("-->", open + 4);
      i = end == std::string_view::npos ? text.size() : end + 3;
      continue;
    }
    if (text.substr(open, 9) == "<![CDATA[") {
      const std::size_t end = text.find("]]>", open + 9);
      const std::size_t stop = end == std::string_view::npos ? text.size() : end;
      // CDATA is literal by the rules of XML, so it is added without decode.
      stack.back().text += text.substr(open + 9, stop - open - 9);
      i = end == std::string_view::npos ? text.size() : end + 3;
      continue;
    }
    const std::size_t close = text.find('>', open);
    // An unfinished last tag is dropped. The elements still open are folded into the tree after
    // the loop.
    if (close == std::string_view::npos) break;
    std::string_view tag = text.substr(open + 1, close - open - 1);
    i = close + 1;
    if (tag.empty() || tag.front() == '?' || tag.front() == '!') continue;
    if (tag.front() == '/') {
      close_to(trim_text(tag.substr(1)));
      continue;
    }
    const bool self_closing = tag.back() == '/';
    if (self_closing) tag.remove_suffix(1);
    std::size_t at = 0;
    while (at < tag.size() && name_byte(tag[at])) ++at;
    Node node;
    node.name = std::string(tag.substr(0, at));
    while (at < tag.size()) {
      while (at < tag.size() && !name_byte(tag[at])) ++at;
      const std::size_t key_start = at;
      while (at < tag.size() && name_byte(tag[at])) ++at;
      const std::string key(tag.substr(key_start, at - key_start));
      while (at < tag.size() && (tag[at] == ' ' || tag[at] == '=')) ++at;
      // A key without a quoted value is dropped. The loop still advances, since each pass either
      // takes at least one name byte or reaches the end of the tag.
      if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\'')) continue;
      const char quote = tag[at];
      const std::size_t end = tag.find(quote, at + 1);
      // Without its closing quote the rest of the tag cannot be split, so attribute reading stops.
      // The attributes found before it are kept.
      if (end == std::string_view::npos) break;
      node.attributes.emplace_back(key, decode(tag.substr(at + 1, end - at - 1)));
      at = end + 1;
    }
    // Beyond the depth limit an element is added as a leaf and not opened, so its text lands in
    // the element around it. This bounds the depth of the tree, and with it the recursion over it.
    if (self_closing || stack.size() > kMaxDepth) {
      stack.back().children.push_back(std::move(node));
    } else {
      stack.push_back(std::move(node));
    }
  }
  // Elements still open at the end of the text are closed from the inside out, so a truncated
  // export keeps what was read.
  while (stack.size() > 1) {
    Node done = std::move(stack.back());
    stack.pop_back();
    stack.back().children.push_back(std::move(done));
  }
  return std::move(stack.front());
}

// Looks for the name in three places in turn: the NAME attribute, a NAME child, then the first
// NAME in the language list. A blank one counts as missing and passes to the next; an empty result
// means the element has no name.
std::string name_of(const Node& node) {
  std::string name(trim_text(node.attribute("NAME")));
  if (!name.empty()) return name;
  name = node.value("NAME");
  if (!name.empty()) return name;
  if (const Node* languages = node.child("LANGUAGENAME.LIST")) {
    if (const Node* names = languages->child("NAME.LIST")) return names->value("NAME");
  }
  return {};
}

bool marked_yes(const Node& node, std::string_view field) {
  return normal(node.value(field)) == "yes";
}

// Tally writes debits as negative amounts (or with Dr / Cr after them); the
// switch records carry debit positive.
std::optional<std::int64_t> tally_amount(std::string_view text, int exponent) {
  // With two decimals "-1500.00" becomes 150000, a debit, and "1500.00 Cr" becomes -150000.
  // Suffixed amounts return early because side_amount already gives debit positive; negating them
  // as well would swap the sides.
  const std::string lower = lower_text(trim_text(text));
  if (lower.ends_with("dr") || lower.ends_with("cr") || lower.ends_with("dr.") ||
      lower.ends_with("cr.")) {
    return side_amount(text, exponent);
  }
  const auto value = read_amount(text, exponent);
  if (!value) return std::nullopt;
  return -*value;
}

// The group's name lower-cased, brackets and dots dropped.
std::string group_form(std::string_view name) {
  // "Loans & Advances (Asset)" becomes "loans & advances asset", the spelling group_class compares
  // with. Keys of group_parents go through the same function, so a lookup with any other form
  // would miss.
  std::string kept;
  for (const char c : name) {
    if (c != '(' && c != ')' && c != '.') kept += c;
  }
  return normal(kept);
}

// Expects a name already passed through group_form and matches it whole, so a user's own group
// gives nothing and class_of_group moves on to its parent. The kind is set in each result; the
// role stays empty where the group does not settle it, as with "current assets".
std::optional<Class> group_class(std::string_view form) {
  const auto make = [](std::string_view kind, std::string_view role = {}) {
    Class c;
    c.kind = std::string(kind);
    if (!role.empty()) c.role = std::string(role);
    return c;
  };
  if (one_of(form, {"capital account"})) return make("equity");
  if (one_of(form, {"reserves & surplus", "reserves and surplus", "retained earnings"})) {
    return make("equity", "retainedEarnings");
  }
  if (one_of(form, {"bank accounts"})) return make("asset", "bank");
  if (one_of(form, {"cash in hand", "cash-in-hand"})) return make("asset", "cash");
  if (one_of(form, {"sundry debtors"})) return make("asset", "receivables");
  if (one_of(form, {"stock in hand", "stock-in-hand"})) return make("asset", "inventory");
  if (one_of(form, {"fixed assets"})) return make("asset", "fixedAsset");
  if (one_of(form, {"deposits asset", "loans & advances asset", "loans and advances asset",
                    "current assets", "investments", "misc expenses asset"})) {
    return make("asset");
  }
  if (one_of(form, {"sundry creditors"})) return make("liability", "payables");
  if (one_of(form, {"duties & taxes", "duties and taxes"})) return make("liability", "tax");
  if (one_of(form, {"bank od a/c", "bank occ a/c", "provisions", "current liabilities",
                    "loans liability", "secured loans", "unsecured loans", "suspense a/c",
                    "branch / divisions", "branch divisions"})) {
    return make("liability");
  }
  if (one_of(form, {"sales accounts", "direct incomes", "indirect incomes", "income direct",
                    "income indirect"})) {
    return make("income");
  }
  if (one_of(form, {"purchase accounts", "direct expenses", "expenses direct"})) {
    return make("expense", "costOfSales");
  }
  if (one_of(form, {"indirect expenses", "expenses indirect"})) return make("expense");
  return std::nullopt;
}

// Works in two passes. collect walks the whole tree, noting group parents and pointers to ledgers
// and vouchers; read_ledger and read_voucher then turn those into records. The split matters
// because a ledger's class depends on the chain of groups, and a group may stand after the ledger
// in the file.
struct Reader {
  const Currency& currency;
  SwitchFile& file;
  std::map<std::string, std::string> group_parents;  // group form -> parent name
  std::vector<const Node*> ledgers;
  std::vector<const Node*> vouchers;
  bool in_trial_balance = false;

  // Visits elements in document order. Ledgers and vouchers are noted and not entered, so nothing
  // inside them is taken for a group, company or balance line here. If a group appears twice, the
  // later parent replaces the earlier.
  void collect(const Node& node, std::size_t depth) {
    if (node.name == "GROUP") {
      group_parents[group_form(name_of(node))] = node.value("PARENT");
    } else if (node.name == "LEDGER") {
      ledgers.push_back(&node);
      return;
    } else if (node.name == "VOUCHER") {
      vouchers.push_back(&node);
      return;
    } else if (node.name == "SVCURRENTCOMPANY") {
      if (!file.company) file.company = text_or_none(node.text);
    } else if (node.name == "DSPDISPNAME") {
      // The trial balance is a flat run of elements: a name, then its amounts. Each name opens a
      // balance, and the amounts that follow go to the latest one, so document order must be kept.
      SwitchBalance b;
      b.name = std::string(trim_text(node.text));
      b.key = b.name;
      file.balances.push_back(std::move(b));
      in_trial_balance = true;
    } else if ((node.name == "DSPCLDRAMTA" || node.name == "DSPCLCRAMTA") &&
               !file.balances.empty()) {
      if (const auto value = read_amount(node.text, currency.exponent)) {
        // The element's name decides the side, so the printed sign is dropped. With two decimals,
        // -500.00 under DSPCLDRAMTA adds 50000 and 500.00 under DSPCLCRAMTA takes 50000 away.
        const std::int64_t size = std::llabs(*value);
        file.balances.back().amount += node.name == "DSPCLDRAMTA" ? size : -size;
      }
    }
    if (depth >= kMaxDepth) return;
    for (const Node& c : node.children) collect(c, depth + 1);
  }

  // The class of a group, from its own name or the nearest parent Tally knows;
  // `party` is set to customer or supplier under the debtors or creditors.
  std::optional<Class> class_of_group(std::string_view group, std::string& party) const {
    // Climbs from the ledger's group towards the top. A group "Local Shops" under "Sundry Debtors"
    // is unknown at the first step, then gives asset, receivables and the party customer at the
    // second. An unknown or blank parent ends the climb with no class.
    std::string form = group_form(group);
    for (std::size_t step = 0; step < kMaxGroupChain && !form.empty(); ++step) {
      // The party is set before group_class can return, because both debtors and creditors are
      // known groups and end the search on this very step.
      if (form == "sundry debtors") party = "customer";
      if (form == "sundry creditors") party = "supplier";
      // The nearest known group wins, so debtors filed under "Current Assets" keep their
      // receivables role.
      if (auto c = group_class(form)) return c;
      const auto parent = group_parents.find(form);
      if (parent == group_parents.end()) break;
      form = group_form(parent->second);
    }
    return std::nullopt;
  }

  // Adds one account and, where the data is there, its opening balance, a contact and its open
  // bills. The name serves as the account's key too, since vouchers refer to ledgers by name.
  void read_ledger(const Node& ledger) {
    const std::string name = name_of(ledger);
    if (name.empty()) return;
    const std::string parent = ledger.value("PARENT");
    std::string party;
    // class_of_group fills in party as it searches. If no known group is reached, the class comes
    // from the words of the parent's name and the ledger's own.
    const Class c = class_of_group(parent, party).value_or(class_of(parent, name));
    file.accounts.push_back(
        {name, std::nullopt, name, c.kind, c.role, text_or_none(parent), text_or_none(parent)});
    const std::string opening = ledger.value("OPENINGBALANCE");
    // A zero or unreadable opening adds no balance and does not mark the file as holding opening
    // balances.
    if (const auto amount = tally_amount(opening, currency.exponent); amount && *amount != 0) {
      file.balances.push_back({name, std::nullopt, name, *amount});
      file.opening = true;
    }
    // Only ledgers below debtors or creditors become contacts. The tax number is the first one
    // filled in, in the order of the list.
    if (!party.empty()) {
      std::optional<std::string> tax;
      for (const std::string_view field : {"INCOMETAXNUMBER", "VATTINNUMBER", "PARTYGSTIN",
                                           "LEDGERTAXID", "TAXREGISTRATIONNUMBER"}) {
        if (!tax) tax = text_or_none(ledger.value(field));
      }
      std::optional<std::string> phone = text_or_none(ledger.value("LEDGERPHONE"));
      if (!phone) phone = text_or_none(ledger.value("LEDGERMOBILE"));
      file.contacts.push_back({party, name, std::move(tax), std::nullopt, std::move(phone)});
    }
    // Bills listed on the ledger itself belong to its opening balance, so they carry no voucher
    // date; those found in vouchers are given one.
    for (const Node& bill : ledger.children) {
      if (bill.name != "BILLALLOCATIONS.LIST") continue;
      add_bill(bill, name, std::nullopt, bill.value("OPENINGBALANCE"));
    }
  }

  // Records one bill reference for a party, from a ledger's opening or from a voucher entry.
  // Amounts on account name no bill to match and are left out, as are entries without a reference
  // or a readable amount. A zero amount is kept.
  void add_bill(const Node& bill, std::string_view party, const std::optional<std::string>& date,
                std::string_view amount_text) {
    if (normal(bill.value("BILLTYPE")) == "on account") return;
    const std::string reference = bill.value("NAME");
    const auto amount = tally_amount(amount_text, currency.exponent);
    if (reference.empty() || !amount) return;
    SwitchAllocation a;
    a.party = std::string(party);
    a.reference = reference;
    a.amount = *amount;
    a.date = date;
    a.bill_date = read_date(bill.value("BILLDATE"), DateOrder::DayMonthYear);
    const std::string period = bill.value("BILLCREDITPERIOD");
    std::size_t digits = 0;
    // Takes the leading digits only: "30 Days" gives 30, while text that starts with a letter
    // leaves due_days unset. Stopping at six digits keeps std::stoll within range.
    while (digits < period.size() && digits < 6 && period[digits] >= '0' && period[digits] <= '9') {
      ++digits;
    }
    if (digits > 0) a.due_days = std::stoll(period.substr(0, digits));
    file.allocations.push_back(std::move(a));
  }

  // The ledger entries of a voucher, also those inside its stock entries.
  void voucher_entries(const Node& node, SwitchTransaction& t, const std::string& date,
                       std::size_t depth) {
    // An entry element is read and not searched further for entries, so its amount counts once.
    // Other elements are searched inside, which is how allocations within stock entries are
    // reached.
    for (const Node& c : node.children) {
      if (c.name == "ALLLEDGERENTRIES.LIST" || c.name == "LEDGERENTRIES.LIST" ||
          c.name == "ACCOUNTINGALLOCATIONS.LIST") {
        const std::string ledger = c.value("LEDGERNAME");
        const auto amount = tally_amount(c.value("AMOUNT"), currency.exponent);
        if (!ledger.empty() && amount && *amount != 0) t.lines.push_back({ledger, *amount});
        // Bills are read even if the entry itself gave no line, for instance because its amount is
        // zero.
        for (const Node& bill : c.children) {
          if (bill.name == "BILLALLOCATIONS.LIST") {
            add_bill(bill, ledger, date, bill.value("AMOUNT"));
          }
        }
      } else if (depth < kMaxDepth) {
        voucher_entries(c, t, date, depth + 1);
      }
    }
  }

  // Turns one voucher into a transaction. The ordinal is its place among the file's vouchers,
  // counted from 1, and identifies it in an issue.
  void read_voucher(const Node& voucher, std::size_t ordinal) {
    // Tested before the date, so a voucher that does not count raises no issue and adds neither
    // lines nor bills.
    if (marked_yes(voucher, "ISCANCELLED") || marked_yes(voucher, "ISOPTIONAL") ||
        marked_yes(voucher, "ISDELETED")) {
      return;
    }
    const std::string type = voucher.value("VOUCHERTYPENAME");
    const std::string number = voucher.value("VOUCHERNUMBER");
    const auto date = read_date(voucher.value("DATE"), DateOrder::DayMonthYear);
    if (!date) {
      file.issues.push_back(make_issue(ordinal, "A voucher has no readable date",
                                       squeeze_spaces(type + " " + number)));
      return;
    }
    SwitchTransaction t;
    t.date = *date;
    t.number = text_or_none(number);
    t.memo = text_or_none(voucher.value("NARRATION"));
    if (!t.memo) t.memo = text_or_none(type);
    // Bill allocations go straight to the file during this call, so they remain even if the
    // voucher ends up without lines and is not added.
    voucher_entries(voucher, t, *date, 0);
    if (!t.lines.empty()) file.transactions.push_back(std::move(t));
  }
};

}  // namespace
}  // namespace tally_reader

void read_tally_xml(std::string_view text, const Currency& currency, SwitchFile& file) {
  using namespace tally_reader;
  // The tree must live to the end of the function, because the reader's ledger and voucher lists
  // point into it.
  const Node root = parse_xml(text);
  Reader reader{currency, file, {}, {}, {}, false};
  reader.collect(root, 0);
  if (reader.in_trial_balance) {
    // This must wait until collect is done, as a balance gets its amounts after its name. It must
    // also come before the ledgers, which append opening balances to the same list. Headings
    // without amounts, and lines whose debit and credit cancel out, go here.
    std::erase_if(file.balances, [](const SwitchBalance& b) {
      return b.name.empty() || b.amount == 0 || is_total_label(b.name, false);
    });
    add_kind(file, "trialBalance");
  }
  for (const Node* ledger : reader.ledgers) reader.read_ledger(*ledger);
  for (std::size_t i = 0; i < reader.vouchers.size(); ++i) {
    reader.read_voucher(*reader.vouchers[i], i + 1);
  }
}

// Returns false if the rows are not a trial balance, with nothing written to the file. Either an
// account column or a title line naming the trial balance is needed beside the debit and credit
// columns.
bool read_tally_table(const Rows& rows, std::string_view file_name, const Currency& currency,
                      SwitchFile& file) {
  constexpr auto kAccount =
      std::to_array<std::string_view>({"particulars", "account", "ledger", "name of ledger"});
  // The account column is not asked for here, since in a two-line heading it stands in the row
  // above the one that is found.
  auto t = find_table(rows, file_name,
                      {{"debit", "dr", "closing debit"}, {"credit", "cr", "closing credit"}});
  if (!t) return false;
  auto label = t->column(kAccount);
  // A two-line heading: "Particulars | Closing Balance" above "Debit | Credit".
  if (!label && t->header > 0) {
    // Only the row directly above is searched. With "Particulars" in its first cell, label becomes
    // 0 and is used for the data rows, as both heading lines share the same columns.
    const Row& above = rows[t->header - 1];
    for (std::size_t i = 0; i < above.size() && !label; ++i) {
      if (one_of(normal(above[i]), kAccount)) label = i;
    }
  }
  // The title must be known before read_heading, which would otherwise be free to take that line
  // as the company. If several lines match, the last one stays.
  for (const std::string& line : t->titles) {
    if (holds_any(normal(line), {"trial balance"})) file.title = line;
  }
  // Debit and credit columns alone are also a statement's.
  if (!label && !file.title) return false;
  read_heading(*t, file.title.value_or(""), file);
  read_trial_balance(*t, label, std::nullopt, t->column({"debit", "dr", "closing debit"}),
                     t->column({"credit", "cr", "closing credit"}), false, currency, file);
  return true;
}

}  // namespace tavoro::importers::switching
