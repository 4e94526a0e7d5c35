// The tables of an HTML page, as banks' "Excel" downloads often are: one sheet per
// <table>, a row per <tr>, a cell per <td> or <th> with its markup dropped and its
// entities read. Nothing is fetched or run; script and style bodies are skipped,
// and a table nested in a cell ends the row it sits in and adds its rows to the
// table around it.
#include <cstdint>
#include <string>

#include "core/unicode_text.hpp"
#include "importers/reading.hpp"
#include "importers/spreadsheet.hpp"

namespace tavoro::importers {
namespace {

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '!';
}

struct Tag {
  std::string name;  // lower case, without the "/"
  bool closing = false;
  std::size_t end = 0;  // just past the ">"
};

// The tag starting at `at` (a "<"), or none when it is no tag.
std::optional<Tag> read_tag(std::string_view html, std::size_t at) {
  std::size_t i = at + 1;
  Tag tag;
  if (i < html.size() && html[i] == '/') {
    tag.closing = true;
    ++i;
  }
  const std::size_t name_start = i;
  while (i < html.size() && name_char(html[i])) ++i;
  if (i == name_start) return std::nullopt;
  tag.name = lower_text(html.substr(name_start, i - name_start));
  if (tag.name.starts_with("!--")) {
    const std::size_t close = html.find("-->", name_start);
    tag.end = close == std::string_view::npos ? html.size() : close + 3;
    return tag;
  }
  char quote = 0;
  for (; i < html.size(); ++i) {
    const char c = html[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      tag.end = i + 1;
      return tag;
    }
  }
  tag.end = html.size();
  return tag;
}

// Where the body of a script or style element that starts at `from` ends: at its
// closing tag, in any case, or at the end of the page. Each byte is looked at once.
std::size_t closing_tag_at(std::string_view html, std::size_t from, std::string_view name) {
  for (std::size_t at = html.find("</", from); at != std::string_view::npos;
       at = html.find("</", at + 2)) {
    if (lower_text(html.substr(at + 2, name.size())) == name) return at;
  }
  return html.size();
}

std::optional<char32_t> numeric_entity(std::string_view body) {
  const bool hex = body.starts_with("x") || body.starts_with("X");
  if (hex) body.remove_prefix(1);
  if (body.empty() || body.size() > 7) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : body) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * (hex ? 16 : 10) + digit;
  }
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(value);
}

// The text of a cell with its entities read; an entity it does not know stays as
// it stands.
std::string cell_text(std::string_view raw) {
  static constexpr std::pair<std::string_view, char32_t> named[] = {
      {"amp", U'&'},   {"lt", U'<'},   {"gt", U'>'},        {"quot", U'"'},
      {"apos", U'\''}, {"nbsp", U' '}, {"euro", U'\u20AC'}, {"pound", U'\u00A3'}};
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Entities are short: the search never runs past a few bytes.
    const std::size_t near = raw[i] == '&' ? raw.substr(i, 12).find(';') : std::string_view::npos;
    const std::size_t semicolon = near == std::string_view::npos ? near : i + near;
    if (semicolon == std::string_view::npos) {
      out += raw[i];
      continue;
    }
    const std::string_view body = raw.substr(i + 1, semicolon - i - 1);
    std::optional<char32_t> code;
    if (body.starts_with("#")) {
      code = numeric_entity(body.substr(1));
    } else {
      for (const auto& [name, value] : named) {
        if (body == name) code = value;
      }
    }
    if (!code) {
      out += raw[i];
      continue;
    }
    core::append_utf8(out, *code == U'\u00A0' ? U' ' : *code);
    i = semicolon;
  }
  return squeeze_spaces(out);
}

struct TableWalk {
  std::vector<Sheet> sheets;
  std::size_t depth = 0;  // open tables
  bool in_row = false;
  bool in_cell = false;
  std::string cell;
  Row row;
  CellBudget cells;
  // Outermost tables met; the latest one's sheet is made by its first row, so a
  // page of empty tables holds nothing.
  std::size_t tables = 0;
  bool table_has_sheet = false;

  void end_cell() {
    if (!in_cell) return;
    row.push_back(cell_text(cell));
    cell.clear();
    in_cell = false;
  }
  void end_row() {
    end_cell();
    if (in_row && !row.empty() && tables > 0) {
      if (!table_has_sheet) sheets.push_back(Sheet{"Table " + std::to_string(tables), {}, {}});
      table_has_sheet = true;
      sheets.back().rows.push_back(std::move(row));
    }
    row.clear();
    in_row = false;
  }
};

}  // namespace

bool looks_like_html(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::string head = lower_text(text.substr(0, 4'096));
  const std::size_t first = head.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || head[first] != '<') return false;
  return head.find("<table") != std::string::npos || head.find("<html") != std::string::npos ||
         head.find("<!doctype html") != std::string::npos;
}

Result<std::vector<Sheet>> read_html_tables(std::string_view html) {
  TableWalk walk;
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] != '<') {
      if (walk.in_cell) walk.cell += html[i];
      ++i;
      continue;
    }
    const std::optional<Tag> tag = read_tag(html, i);
    if (!tag) {
      if (walk.in_cell) walk.cell += html[i];
      ++i;
      continue;
    }
    i = tag->end;
    const std::string& name = tag->name;
    if (!tag->closing && (name == "script" || name == "style")) {
      i = closing_tag_at(html, i, name);
    } else if (name == "table") {
      walk.end_row();
      if (tag->closing) {
        if (walk.depth > 0) --walk.depth;
      } else if (walk.depth++ == 0) {
        ++walk.tables;
        walk.table_has_sheet = false;
      }
    } else if (name == "tr" && walk.depth > 0) {
      walk.end_row();
      walk.in_row = !tag->closing;
    } else if ((name == "td" || name == "th") && walk.in_row) {
      walk.end_cell();
      if (!tag->closing) {
        TAVORO_TRY(walk.cells.take(1));
        walk.in_cell = true;
      }
    } else if (walk.in_cell && (name == "br" || name == "p" || name == "div")) {
      walk.cell += ' ';
    }
  }
  walk.end_row();
  if (walk.sheets.empty()) return std::unexpected(core::invalid_input(kUnreadableSpreadsheet));
  return std::move(walk.sheets);
}

}  // namespace tavoro::importers
