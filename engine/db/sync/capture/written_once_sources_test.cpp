// No local write changes a row that only travels as written: every statement of
// the engine's sources that updates, deletes, replaces or upserts rows of a
// synced table (SQL in the C++ sources and in the schema's triggers) is found
// and checked against the catalogue. A table written once is never deleted from
// or replaced, and an update of it sets only the columns the catalogue keeps to
// each device (sync's own standing of a claim), or the change would stay on the
// device that made it. Read from the source tree, so not among the WebAssembly
// tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/testing/source_dir.hpp"
#include "db/base/sync/synced_tables.hpp"

namespace tavoro::db {
namespace {

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The end of the literal whose opening quote is at `at`, past its closing one.
std::size_t quoted_end(const std::string& text, std::size_t at, char quote) {
  std::size_t i = at + 1;
  while (i < text.size() && text[i] != quote) i += text[i] == '\\' ? 2u : 1u;
  return i + 1;
}

// Whether the quote at `at` separates the digits of a number (1'000).
bool digit_separator(const std::string& text, std::size_t at) {
  std::size_t start = at;
  while (start > 0 &&
         (std::isxdigit(static_cast<unsigned char>(text[start - 1])) != 0 ||
          text[start - 1] == 'x' || text[start - 1] == 'X' || text[start - 1] == '\'')) {
    --start;
  }
  const bool digit_first = start < at && std::isdigit(static_cast<unsigned char>(text[start])) != 0;
  return digit_first && (start == 0 || !word_char(text[start - 1]));
}

// Whether the text could hold a change statement at all: the walk reads
// thousands of literals, and a regular expression over each is slow.
bool may_change_rows(std::string_view text) {
  return text.find("UPDATE") != std::string_view::npos ||
         text.find("DELETE") != std::string_view::npos ||
         text.find("REPLACE") != std::string_view::npos;
}

// The string literals of a C++ source, each run of adjacent ones joined as
// the compiler joins them; comments and character literals are passed over.
std::vector<std::string> string_literals(const std::string& text) {
  std::vector<std::string> out;
  std::optional<std::string> run;
  std::size_t i = 0;
  while (i < text.size()) {
    std::string piece;
    if (text.compare(i, 2, "//") == 0) {
      i = text.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (text.compare(i, 2, "/*") == 0) {
      i = text.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
      continue;
    }
    const bool raw = text.compare(i, 2, "R\"") == 0 && (i == 0 || !word_char(text[i - 1]));
    if (raw) {
      const std::size_t open = text.find('(', i + 2);
      const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
      const std::size_t end = text.find(close, open);
      piece = text.substr(open + 1, end - open - 1);
      i = end + close.size();
    } else if (text[i] == '"') {
      const std::size_t end = quoted_end(text, i, '"');
      piece = text.substr(i + 1, end - i - 2);
      i = end;
    } else if (text[i] == '\'') {
      const bool separator = digit_separator(text, i);
      i = separator ? i + 1 : quoted_end(text, i, '\'');
      if (!separator && run) out.push_back(*std::exchange(run, std::nullopt));
      continue;
    } else {
      const bool blank = std::isspace(static_cast<unsigned char>(text[i])) != 0;
      if (!blank && run) out.push_back(*std::exchange(run, std::nullopt));
      ++i;
      continue;
    }
    run = run ? *run + piece : piece;
  }
  if (run) out.push_back(*run);
  return out;
}

// The columns an UPDATE's SET list assigns, from the text after SET: each
// assignment's name before its `=`, up to the first WHERE, FROM, RETURNING or
// end of statement outside parentheses and quotes.
std::vector<std::string> assigned_columns(std::string_view set_list) {
  std::vector<std::string> columns;
  int depth = 0;
  bool at_name = true;
  std::string name;
  for (std::size_t i = 0; i < set_list.size(); ++i) {
    const char c = set_list[i];
    if (c == '\'' || c == '"') {
      if (at_name && c == '"') {
        const std::size_t end = set_list.find('"', i + 1);
        name = std::string(set_list.substr(i + 1, end - i - 1));
        i = end;
        continue;
      }
      i = set_list.find(c, i + 1);
      if (i == std::string_view::npos) break;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth < 0 || c == ';') break;
    if (depth == 0 && !word_char(c) && !name.empty() && at_name) {
      if (name == "WHERE" || name == "FROM" || name == "RETURNING" || name == "END") break;
    }
    if (at_name) {
      if (word_char(c)) {
        name.push_back(c);
      } else if (c == '=') {
        columns.push_back(name);
        at_name = false;
      } else if (!std::isspace(static_cast<unsigned char>(c))) {
        name.clear();
      }
      continue;
    }
    if (depth == 0 && c == ',') {
      at_name = true;
      name.clear();
    } else if (depth == 0 && word_char(c)) {
      // A keyword after the value ends the list.
      std::size_t end = i;
      while (end < set_list.size() && word_char(set_list[end])) ++end;
      const std::string_view word = set_list.substr(i, end - i);
      if (word == "WHERE" || word == "FROM" || word == "RETURNING" || word == "END") break;
      i = end - 1;
    }
  }
  return columns;
}

// One statement that changes rows: where it stands, what it does, to which
// table, and the columns an update sets.
struct Change {
  std::string where;
  std::string what;
  std::string table;
  std::vector<std::string> columns;
};

// Every change statement in one SQL text whose table is named in it.
std::vector<Change> changes_in(const std::string& sql, const std::string& where) {
  std::vector<Change> found;
  const std::regex statement(
      R"re(\b(UPDATE(?:\s+OR\s+[A-Z]+)?|DELETE\s+FROM|REPLACE\s+INTO|INSERT\s+OR\s+REPLACE\s+INTO)\s+"?(\w+)"?(\s+SET\b)?)re");
  for (std::sregex_iterator it(sql.begin(), sql.end(), statement), end; it != end; ++it) {
    Change change{where, (*it)[1], (*it)[2], {}};
    const bool update = change.what.starts_with("UPDATE");
    // "UPDATE ON" and "UPDATE OF" are a trigger's event, not a statement.
    if (update && !(*it)[3].matched) continue;
    if (update) {
      change.columns = assigned_columns(
          std::string_view(sql).substr(static_cast<std::size_t>(it->position() + it->length())));
    }
    found.push_back(std::move(change));
  }
  const std::regex upsert(
      R"re(\bINSERT\s+INTO\s+"?(\w+)"?[^;]*?\bON\s+CONFLICT\b[^;]*?\bDO\s+UPDATE\s+SET\b)re");
  for (std::sregex_iterator it(sql.begin(), sql.end(), upsert), end; it != end; ++it) {
    found.push_back({where, "upsert", (*it)[1],
                     assigned_columns(std::string_view(sql).substr(
                         static_cast<std::size_t>(it->position() + it->length())))});
  }
  return found;
}

struct Sources {
  std::vector<Change> changes;
  // Files that change rows of a table named only when the statement runs.
  std::set<std::string> named_at_run_time;
};

Sources engine_sources() {
  const std::filesystem::path root = std::filesystem::path(test_paths::source_dir()) / "engine";
  const std::regex run_time_table(
      R"re(\b(UPDATE(?:\s+OR\s+[A-Z]+)?|DELETE\s+FROM|REPLACE\s+INTO|INSERT\s+OR\s+REPLACE\s+INTO)\s*"?$)re");
  const std::regex sql_comment("--[^\n]*");
  Sources sources;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = entry.path().string();
    if (path.ends_with("_test.cpp") || path.find("/testing/") != std::string::npos) continue;
    const std::string where = std::filesystem::relative(entry.path(), root).string();
    if (path.ends_with(".sql")) {
      // Statement by statement: a trigger's body is cut at each of its own.
      const std::string sql = std::regex_replace(file_text(entry.path()), sql_comment, "");
      for (std::size_t from = 0; from < sql.size();) {
        const std::size_t end = std::min(sql.find(';', from), sql.size());
        const std::string piece = sql.substr(from, end - from);
        from = end + 1;
        if (!may_change_rows(piece)) continue;
        for (Change& change : changes_in(piece, where)) {
          sources.changes.push_back(std::move(change));
        }
      }
      continue;
    }
    if (!path.ends_with(".cpp") && !path.ends_with(".hpp") && !path.ends_with(".inc")) continue;
    for (const std::string& literal : string_literals(file_text(entry.path()))) {
      if (!may_change_rows(literal)) continue;
      if (std::regex_search(literal, run_time_table)) sources.named_at_run_time.insert(where);
      for (Change& change : changes_in(literal, where)) {
        sources.changes.push_back(std::move(change));
      }
    }
  }
  return sources;
}

TEST(WrittenOnceSources, TheReaderFindsEachKindOfChange) {
  const auto seen = [](const std::string& sql) {
    std::string out;
    for (const Change& change : changes_in(sql, "")) {
      out += change.what + " " + change.table + ":";
      for (const std::string& column : change.columns) out += " " + column;
      out += "; ";
    }
    return out;
  };
  EXPECT_EQ(seen("UPDATE assets SET custodian_employee_id=?,data=json_set(data,'$.a',?) WHERE "
                 "id=?"),
            "UPDATE assets: custodian_employee_id data; ");
  EXPECT_EQ(seen("UPDATE doc_claims SET standing = 'lost' WHERE id = NEW.claim_id;"),
            "UPDATE doc_claims: standing; ");
  EXPECT_EQ(seen("UPDATE OR IGNORE \"entries\" SET \"hash\"=(SELECT 1), seq=seq+1"),
            "UPDATE OR IGNORE entries: hash seq; ");
  EXPECT_EQ(seen("CREATE TRIGGER t BEFORE UPDATE OF note ON a BEGIN DELETE FROM b; END"),
            "DELETE FROM b:; ");
  EXPECT_EQ(seen("INSERT OR REPLACE INTO c(id) VALUES(1); REPLACE INTO d VALUES(2)"),
            "INSERT OR REPLACE INTO c:; REPLACE INTO d:; ");
  EXPECT_EQ(seen("INSERT INTO e(id,n) VALUES(?,?) ON CONFLICT(id) DO UPDATE SET n=excluded.n"),
            "upsert e: n; ");
  EXPECT_EQ(seen("INSERT INTO e(id) VALUES(?) ON CONFLICT DO NOTHING"), "");
  const std::string code =
      "const char* a = \"UPDATE x \" // said\n  \"SET y=1\";\n"
      "int n = 1'000; char q = '\"'; auto r = R\"(DELETE FROM z)\";";
  EXPECT_EQ(string_literals(code), (std::vector<std::string>{"UPDATE x SET y=1", "DELETE FROM z"}));
}

TEST(WrittenOnceSources, NoLocalWriteChangesARowThatTravelsOnlyAsWritten) {
  const Sources sources = engine_sources();
  std::size_t synced = 0;
  for (const Change& change : sources.changes) {
    const SyncTable* table = synced_table(change.table);
    if (table == nullptr) continue;
    ++synced;
    if (table->mutable_rows) continue;
    const bool update = change.what.starts_with("UPDATE") || change.what == "upsert";
    EXPECT_TRUE(update) << change.where << ": " << change.what << " " << change.table
                        << ": its rows travel only as written";
    if (!update) continue;
    EXPECT_FALSE(change.columns.empty()) << change.where << ": " << change.table;
    for (const std::string& column : change.columns) {
      EXPECT_TRUE(table->is_local(column))
          << change.where << ": " << change.what << " " << change.table << " sets " << column
          << ", which only travels in its insert";
    }
  }
  // The walk reaches the statements it is about.
  EXPECT_GT(synced, 300u) << synced;
  // Statements that name their table only when they run: the apply of a
  // peer's changes, which takes no update of a row written once, and the
  // extension store's derived tables, which are never synced.
  EXPECT_EQ(sources.named_at_run_time,
            (std::set<std::string>{"db/sync/apply/apply_change.cpp", "db/ext/record_store.cpp"}));
}

// A row is known to the other devices by its key: an update that changes the
// key reaches them as a change of a row they never held, and the row stays
// under its old key there. A row moved to another key is written anew under it
// and deleted under the old.
TEST(WrittenOnceSources, NoLocalWriteChangesTheKeyOfASyncedRow) {
  const Sources sources = engine_sources();
  std::size_t updates = 0;
  for (const Change& change : sources.changes) {
    const SyncTable* table = synced_table(change.table);
    if (table == nullptr || !change.what.starts_with("UPDATE")) continue;
    ++updates;
    for (const std::string& column : change.columns) {
      EXPECT_FALSE(std::ranges::find(table->key_columns, column) != table->key_columns.end())
          << change.where << ": " << change.what << " " << change.table << " sets " << column
          << ", which keys its rows on every device";
    }
  }
  EXPECT_GT(updates, 200u) << updates;
}

}  // namespace
}  // namespace tavoro::db
