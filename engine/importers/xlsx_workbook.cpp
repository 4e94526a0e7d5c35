// XLSX workbooks: the ZIP parts, shared strings, inline strings and day serials
// shown as dates. The XML is read by a small scanner that knows only elements,
// attributes, text and the predefined and numeric entities; a document type
// declaration (and with it any entity definition) makes the file unreadable.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>

#include "core/result.hpp"
#include "importers/reading.hpp"
#include "importers/spreadsheet.hpp"
#include "importers/zip_archive.hpp"

namespace tavoro::importers {
namespace {

// Counted from 1: XFD, the last column column_of_reference accepts, is 24 * 676 + 6 * 26 + 4 =
// 16384.
constexpr std::size_t kMaxColumns = 16'384;
// A row number above this is ignored by sheet_rows, which then counts on from the last row held.
constexpr std::size_t kMaxSheetRows = 1'048'576;

// Both views point into the scanned document, so a tag is usable while that text lives. The
// attributes are raw; attribute() decodes their entities when it picks one out.
struct XmlTag {
  std::string_view name;  // local name, without a prefix
  std::string_view attributes;
  bool closing = false;
  bool self_closing = false;
};

// Prefixes are dropped without resolving their namespace, so "x:row" and "row" compare equal
// everywhere in the scanner's callers.
std::string_view local_name(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The first byte carries the length of the sequence and the high bits, each later byte six more
// bits. U+20AC takes three bytes: 0xE2, 0x82, 0xAC. A value above 0x10FFFF appends nothing.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6U));
    out += static_cast<char>(0x80 | (cp & 0x3FU));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12U));
    out += static_cast<char>(0x80 | ((cp >> 6U) & 0x3FU));
    out += static_cast<char>(0x80 | (cp & 0x3FU));
  } else if (cp <= 0x10FFFF) {
    out += static_cast<char>(0xF0 | (cp >> 18U));
    out += static_cast<char>(0x80 | ((cp >> 12U) & 0x3FU));
    out += static_cast<char>(0x80 | ((cp >> 6U) & 0x3FU));
    out += static_cast<char>(0x80 | (cp & 0x3FU));
  }
}

// Decodes raw text or an attribute value. What can't be decoded stays as written: the '&' is
// copied alone and the loop goes on with the next character, so "&foo;" comes out as "&foo;".
std::string xml_text(std::string_view raw) {
  std::string out;
  // Enough for the whole result, as an entity is no shorter in the source than the bytes it
  // decodes to.
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    const std::size_t semi = raw.find(';', i);
    // The longest reference needed, "&#x10FFFF;", has its semicolon 9 characters after the '&'.
    // The limit keeps a plain '&' from pairing with a semicolon far along in the text.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += '&';
      continue;
    }
    const std::string_view name = raw.substr(i + 1, semi - i - 1);
    if (name == "lt") {
      out += '<';
    } else if (name == "gt") {
      out += '>';
    } else if (name == "amp") {
      out += '&';
    } else if (name == "quot") {
      out += '"';
    } else if (name == "apos") {
      out += '\'';
    } else if (name.starts_with('#')) {
      std::uint32_t cp = 0;
      const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
      // "#x41" leaves "41", read in base 16 as 65, the letter A; "#65" leaves "65" in base 10 with
      // the same result. A bare "#" or "#x" leaves no digits, which from_chars reports as an
      // error.
      const std::string_view digits = name.substr(hex ? 2 : 1);
      const auto [end, ec] =
          std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
      // The digits must be used up to the last one; "#12z" parses as 12 but stops early, so it is
      // kept as text.
      if (ec != std::errc() || end != digits.data() + digits.size()) {
        out += '&';
        continue;
      }
      append_utf8(out, cp);
    } else {
      out += '&';
      continue;
    }
    // Moves to the semicolon; the loop's own increment then steps past it.
    i = semi;
  }
  return out;
}

// Goes through the name="value" pairs from the left and returns the first match, decoded. A
// missing attribute, an empty one and markup that breaks off before the match all give an empty
// string, so callers can't tell these apart.
std::string attribute(std::string_view attributes, std::string_view wanted) {
  std::size_t i = 0;
  while (i < attributes.size()) {
    while (i < attributes.size() && (attributes[i] == ' ' || attributes[i] == '\t' ||
                                     attributes[i] == '\n' || attributes[i] == '\r')) {
      ++i;
    }
    const std::size_t eq = attributes.find('=', i);
    if (eq == std::string_view::npos) break;
    const std::string_view name = trim_text(attributes.substr(i, eq - i));
    std::size_t q = eq + 1;
    while (q < attributes.size() && attributes[q] == ' ') ++q;
    if (q >= attributes.size()) break;
    const char quote = attributes[q];
    if (quote != '"' && quote != '\'') break;
    // The value ends at the same kind of quote that opened it, so a value in double quotes may
    // hold an apostrophe.
    const std::size_t close = attributes.find(quote, q + 1);
    if (close == std::string_view::npos) break;
    // The prefix is ignored here too: asking for "id" finds r:id, while sheetId does not match.
    if (local_name(name) == wanted || name == wanted)
      return xml_text(attributes.substr(q + 1, close - q - 1));
    i = close + 1;
  }
  return {};
}

// Walks the elements of a document: `on_tag` for every tag, `on_text` for the
// text between tags.
class XmlScanner {
 public:
  // Keeps a view, not a copy: the document must outlive the scanner and the tags and text it hands
  // out.
  explicit XmlScanner(std::string_view xml) : xml_(xml) {}

  // False at the end. Text before the tag is left in `text`.
  bool next(XmlTag& tag, std::string_view& text) {
    for (;;) {
      if (at_ >= xml_.size()) return false;
      const std::size_t open = xml_.find('<', at_);
      if (open == std::string_view::npos) return false;
      // The text is still raw; callers that keep it pass it through xml_text. It arrives together
      // with the tag that ends it, so callers use the text before they let that tag change their
      // state.
      text = xml_.substr(at_, open - at_);
      if (xml_.substr(open).starts_with("<?")) {
        const std::size_t end = xml_.find("?>", open);
        if (end == std::string_view::npos) return false;
        at_ = end + 2;
        continue;
      }
      if (xml_.substr(open).starts_with("<!--")) {
        const std::size_t end = xml_.find("-->", open);
        if (end == std::string_view::npos) return false;
        at_ = end + 3;
        continue;
      }
      if (xml_.substr(open).starts_with("<![CDATA[")) {
        const std::size_t end = xml_.find("]]>", open);
        if (end == std::string_view::npos) return false;
        at_ = end + 3;
        continue;
      }
      const std::size_t close = xml_.find('>', open);
      if (close == std::string_view::npos) return false;
      std::string_view inner = xml_.substr(open + 1, close - open - 1);
      at_ = close + 1;
      // Callers reuse one tag for the whole scan, so the flags of the tag before must be cleared.
      tag = XmlTag{};
      if (inner.starts_with('/')) {
        tag.closing = true;
        inner.remove_prefix(1);
      }
      // For <c r="A1"/> the slash is cut before the name and attributes are split, so <t/> gets
      // the name "t" and not "t/". No separate closing tag follows such an element, which is why
      // callers check self_closing wherever they track being inside one.
      if (inner.ends_with('/')) {
        tag.self_closing = true;
        inner.remove_suffix(1);
      }
      std::size_t name_end = 0;
      while (name_end < inner.size() && inner[name_end] != ' ' && inner[name_end] != '\t' &&
             inner[name_end] != '\n' && inner[name_end] != '\r') {
        ++name_end;
      }
      tag.name = local_name(inner.substr(0, name_end));
      tag.attributes = inner.substr(name_end);
      return true;
    }
  }

 private:
  std::string_view xml_;
  std::size_t at_ = 0;
};

// XML spells these keywords in capitals, so that spelling is searched through the whole part. The
// search in any case works on a lowered copy, kept to the first 4096 bytes.
bool declares_document_type(std::string_view xml) {
  const std::string lower = lower_text(xml.substr(0, std::min<std::size_t>(xml.size(), 4096)));
  return lower.find("<!doctype") != std::string::npos ||
         lower.find("<!entity") != std::string::npos ||
         xml.find("<!DOCTYPE") != std::string_view::npos ||
         xml.find("<!ENTITY") != std::string_view::npos;
}

// Cells refer to these strings by position, so each opening si adds an entry even when it holds no
// text. Rich text splits a string over several t elements, which are joined: runs "ab" and "cd"
// give "abcd".
Result<std::vector<std::string>> shared_strings(std::string_view xml) {
  std::vector<std::string> strings;
  XmlScanner scan(xml);
  XmlTag tag;
  std::string_view text;
  bool in_si = false;
  bool in_t = false;
  int phonetic = 0;
  while (scan.next(tag, text)) {
    // Runs before the tag is looked at, because the text belongs to the state before it: on </t>
    // the flag in_t is still set. Text inside rPh, a phonetic guide, is left out of the string.
    if (in_t && phonetic == 0 && in_si) strings.back() += xml_text(text);
    if (tag.name == "si") {
      if (!tag.closing) {
        // Checked before the entry is added, so the list stops at kMaxFileCells strings.
        if (strings.size() >= kMaxFileCells)
          return std::unexpected(core::invalid_input(kTooLargeToRead));
        strings.emplace_back();
        in_si = !tag.self_closing;
      } else {
        in_si = false;
      }
    } else if (tag.name == "t") {
      in_t = !tag.closing && !tag.self_closing;
    } else if (tag.name == "rPh") {
      // Counts depth, so text is taken again once each opened rPh has closed; a self-closing one
      // opens nothing.
      if (!tag.self_closing) phonetic += tag.closing ? -1 : 1;
    }
  }
  return strings;
}

// Which cell styles show a date.
std::vector<bool> date_styles(std::string_view xml) {
  std::map<std::uint32_t, bool> custom;
  std::vector<bool> styles;
  XmlScanner scan(xml);
  XmlTag tag;
  std::string_view text;
  bool in_cell_xfs = false;
  while (scan.next(tag, text)) {
    if (tag.name == "numFmt" && !tag.closing) {
      std::uint32_t id = 0;
      const std::string id_text = attribute(tag.attributes, "numFmtId");
      std::from_chars(id_text.data(), id_text.data() + id_text.size(), id);
      custom[id] = is_date_format_code(attribute(tag.attributes, "formatCode"));
    } else if (tag.name == "cellXfs") {
      // Other lists in the styles part, such as cellStyleXfs, hold xf elements too; counting those
      // would shift the positions cells refer to.
      in_cell_xfs = !tag.closing && !tag.self_closing;
    } else if (tag.name == "xf" && in_cell_xfs && !tag.closing) {
      std::uint32_t id = 0;
      const std::string id_text = attribute(tag.attributes, "numFmtId");
      // An absent or unreadable id leaves 0, and the lookup goes on with that.
      std::from_chars(id_text.data(), id_text.data() + id_text.size(), id);
      const auto found = custom.find(id);
      // A format defined in the workbook takes precedence over the built-in meaning of the same
      // id.
      styles.push_back(found != custom.end() ? found->second : is_builtin_date_format(id));
    }
  }
  return styles;
}

// Reads the leading capitals as a base-26 number with A as 1 and gives a column counted from 0:
// "AB12" is 1 * 26 + 2 = 28, so 27. The row digits are ignored. A reference that starts with
// anything but a capital gives nothing.
std::optional<std::size_t> column_of_reference(std::string_view reference) {
  std::size_t column = 0;
  std::size_t letters = 0;
  for (const char c : reference) {
    if (c >= 'A' && c <= 'Z') {
      column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
      // Stops at the fourth letter, so a long run of letters can't overflow the number.
      if (++letters > 3) return std::nullopt;
    } else {
      break;
    }
  }
  if (letters == 0 || column > kMaxColumns) return std::nullopt;
  return column - 1;
}

// The rows the sheet's file holds, each with its number: a sheet leaves its empty
// rows out of the file, and they stay out, so reading a sheet whose one row is its
// last costs that row. A row left out still costs a cell of the budget, so the
// rows put back where a reader needs every row at its place stay within it; a row
// held costs its cells and no more, as a CSV line does.
Result<Sheet> sheet_rows(std::string_view xml, const std::vector<std::string>& strings,
                         const std::vector<bool>& dates, bool from_1904, CellBudget& budget) {
  Sheet sheet;
  Rows& rows = sheet.rows;
  std::vector<std::size_t>& numbers = sheet.row_numbers;
  XmlScanner scan(xml);
  XmlTag tag;
  std::string_view text;
  bool in_row = false;
  bool in_cell = false;
  bool in_value = false;
  bool in_inline_text = false;
  std::string type;
  std::size_t style = 0;
  std::size_t column = 0;
  std::string value;
  while (scan.next(tag, text)) {
    // Collects the cell's content from v or from an inline t, piece by piece, and like
    // shared_strings does so before the tag changes the flags.
    if (in_value || in_inline_text) value += xml_text(text);
    if (tag.name == "row") {
      if (!tag.closing) {
        const std::string number_text = attribute(tag.attributes, "r");
        std::size_t number = 0;
        std::from_chars(number_text.data(), number_text.data() + number_text.size(), number);
        const std::size_t next = numbers.empty() ? 1 : numbers.back() + 1;
        // With row 3 held last, next is 4; r="7" then charges 3 for rows 4, 5 and 6. A missing,
        // unreadable, repeated or backward number becomes 4, so the subtraction below can't wrap
        // and the numbers keep rising.
        if (number < next || number > kMaxSheetRows) number = next;
        // A row left out costs as much as a cell; a row held costs its cells, as a
        // CSV line does, and an empty one a cell (charged once the next row opens).
        TAVORO_TRY(budget.take(number - next + (!rows.empty() && rows.back().empty() ? 1 : 0)));
        rows.emplace_back();
        numbers.push_back(number);
        in_row = !tag.self_closing;
      } else {
        in_row = false;
      }
    } else if (tag.name == "c" && in_row) {
      if (!tag.closing) {
        const std::string reference = attribute(tag.attributes, "r");
        // A cell without a reference goes right after the last one in its row: in a row of 2 cells
        // it gets column 2.
        const auto at = reference.empty() ? std::optional<std::size_t>(rows.back().size())
                                          : column_of_reference(reference);
        if (!at) return std::unexpected(core::invalid_input(kUnreadableSpreadsheet));
        column = *at;
        type = attribute(tag.attributes, "t");
        const std::string style_text = attribute(tag.attributes, "s");
        // Reset for each cell, since from_chars leaves its target alone when the attribute is
        // missing; style 0 then applies.
        style = 0;
        std::from_chars(style_text.data(), style_text.data() + style_text.size(), style);
        value.clear();
        in_cell = !tag.self_closing;
      }
      // A self-closing cell is finished here as well, so a blank cell still takes its place in the
      // row.
      if (tag.closing || tag.self_closing) {
        in_cell = false;
        std::string cell;
        if (type == "s") {
          std::size_t index = 0;
          const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), index);
          if (ec == std::errc() && index < strings.size()) {
            // Charged for each use and before the copy: one long shared string may be named by a
            // great many cells, and the copies are what fill memory.
            TAVORO_TRY(budget.take_text(strings[index].size()));
            cell = strings[index];
          }
        } else if (type == "b") {
          cell = value == "1" ? "TRUE" : "FALSE";
        } else if (type.empty() || type == "n") {
          cell = value;
          // A style number beyond the list counts as no date. When date_from_serial gives nothing,
          // the cell keeps the number as it was written.
          if (style < dates.size() && dates[style] && !value.empty()) {
            const double serial = std::strtod(value.c_str(), nullptr);
            if (auto date = date_from_serial(serial, from_1904)) cell = std::move(*date);
          }
        } else {
          cell = value;
        }
        Row& row = rows.back();
        if (column >= row.size()) {
          // Pays for the gap as well as the cell: with 2 cells held, a cell in column E (4) takes
          // 5 - 2 = 3. The charge comes before the resize, so a refused one allocates nothing.
          TAVORO_TRY(budget.take(column + 1 - row.size()));
          row.resize(column + 1);
        }
        // A column that is already there is overwritten, so the later of two cells with the same
        // reference wins.
        row[column] = std::move(cell);
        value.clear();
      }
    } else if (tag.name == "v" && in_cell) {
      in_value = !tag.closing && !tag.self_closing;
    } else if (tag.name == "t" && in_cell) {
      in_inline_text = !tag.closing && !tag.self_closing;
    }
  }
  // The last row has no row after it to bring up its charge, so an empty one pays here.
  if (!rows.empty() && rows.back().empty()) TAVORO_TRY(budget.take(1));
  // The numbers start at 1 or more and rise strictly, so a last number equal to their count means
  // 1, 2, 3 and so on without a gap. An empty list therefore stands for rows that sit at their own
  // positions.
  if (!numbers.empty() && numbers.back() == numbers.size()) numbers.clear();
  return sheet;
}

}  // namespace

Result<std::vector<Sheet>> read_xlsx(std::span<const std::uint8_t> bytes) {
  const auto unreadable = [] {
    return std::unexpected(core::invalid_input(kUnreadableSpreadsheet));
  };
  const std::vector<ZipEntry> entries = TAVORO_TRY(zip_entries(bytes));
  // Found by name once: a workbook of many tabs looks up a part for each.
  std::map<std::string_view, const ZipEntry*> by_name;
  // The keys are views of the names in entries, which must stay unchanged while the map is used.
  // Of two entries with one name, the first is kept.
  for (const ZipEntry& entry : entries) by_name.emplace(entry.name, &entry);
  std::size_t budget = kMaxInflatedBytes;
  // Tells a missing part (an empty optional) from one that can't be read (an error), so each
  // caller decides whether it needs the part. zip_read lowers limit by the bytes it inflates.
  const auto part_within = [&](std::string_view name,
                               std::size_t& limit) -> Result<std::optional<std::string>> {
    const auto found = by_name.find(name);
    if (found == by_name.end()) return std::optional<std::string>();
    std::string xml = TAVORO_TRY(zip_read(bytes, *found->second, limit));
    if (declares_document_type(xml))
      return std::unexpected(core::invalid_input(kUnreadableSpreadsheet));
    return std::optional<std::string>(std::move(xml));
  };
  // The workbook, relations, strings and styles draw on one shared budget; the sheets get limits
  // of their own further down.
  const auto part = [&](std::string_view name) { return part_within(name, budget); };
  const auto workbook = TAVORO_TRY(part("xl/workbook.xml"));
  if (!workbook) return unreadable();
  const auto relations = TAVORO_TRY(part("xl/_rels/workbook.xml.rels"));
  const auto strings_xml = TAVORO_TRY(part("xl/sharedStrings.xml"));
  const auto styles_xml = TAVORO_TRY(part("xl/styles.xml"));
  std::vector<std::string> strings;
  if (strings_xml) strings = TAVORO_TRY(shared_strings(*strings_xml));
  const std::vector<bool> dates = styles_xml ? date_styles(*styles_xml) : std::vector<bool>{};

  std::map<std::string, std::string> targets;
  if (relations) {
    XmlScanner scan(*relations);
    XmlTag tag;
    std::string_view text;
    while (scan.next(tag, text)) {
      if (tag.name != "Relationship" || tag.closing) continue;
      std::string target = attribute(tag.attributes, "Target");
      // A target with a leading slash counts from the root of the archive, whose names carry no
      // slash; others count from xl/. "/xl/worksheets/a.xml" and "worksheets/a.xml" both become
      // "xl/worksheets/a.xml".
      if (target.starts_with('/')) {
        target.erase(0, 1);
      } else {
        target = "xl/" + target;
      }
      targets[attribute(tag.attributes, "Id")] = target;
    }
  }
  std::vector<Sheet> sheets;
  bool from_1904 = false;
  CellBudget cells;
  XmlScanner scan(*workbook);
  XmlTag tag;
  std::string_view text;
  // Sheets are listed first and read after the scan, so from_1904 is settled before a serial is
  // turned into a date.
  std::vector<std::pair<std::string, std::string>> listed;
  while (scan.next(tag, text)) {
    if (tag.name == "workbookPr" && !tag.closing) {
      const std::string flag = attribute(tag.attributes, "date1904");
      from_1904 = flag == "1" || flag == "true";
    } else if (tag.name == "sheet" && !tag.closing) {
      listed.emplace_back(attribute(tag.attributes, "name"), attribute(tag.attributes, "id"));
    }
  }
  // The sheets' markup together inflates to what the cells of the whole budget may
  // take: tabs without cells, each charged one, cannot between them inflate the
  // budget's markup once for every tab.
  std::size_t markup_left = kMaxSheetBytesPerCell * cells.left();
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const auto target = targets.find(listed[i].second);
    // A sheet whose relation isn't found is looked for by its place in the list: the first at
    // xl/worksheets/sheet1.xml.
    const std::string path = target != targets.end()
                                 ? target->second
                                 : "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
    const std::size_t allowed = std::min(markup_left, kMaxSheetBytesPerCell * cells.left());
    std::size_t sheet_limit = allowed;
    const auto xml = TAVORO_TRY(part_within(path, sheet_limit));
    // part_within has lowered sheet_limit by what the sheet inflated to, so the difference is the
    // amount used: 1000 allowed and 400 left take 600 off.
    markup_left -= allowed - sheet_limit;
    if (!xml) return unreadable();
    Sheet sheet = TAVORO_TRY(sheet_rows(*xml, strings, dates, from_1904, cells));
    // A tab costs its rows, and an empty one a cell, as an empty row does: the
    // budget, not a count of tabs, bounds a workbook of many.
    if (sheet.rows.empty()) TAVORO_TRY(cells.take(1));
    sheet.name = listed[i].first;
    sheets.push_back(std::move(sheet));
  }
  if (sheets.empty()) return unreadable();
  return sheets;
}

}  // namespace tavoro::importers
