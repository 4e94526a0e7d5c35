// The assistant's six read catalogues as the interface's tool loop reads them:
// the engine's own rows, in their order, with every column.
#include "read_catalogue_gen.hpp"

#include <nlohmann/json.hpp>

#include "db/ai/read_catalogue.hpp"

namespace tavoro::tools {
namespace {

// These interfaces and the render code below describe the same rows: a member added, renamed or
// dropped in one must change in the other, or the written module no longer type-checks. The
// leading newline leaves a blank line after whatever the output already holds.
constexpr std::string_view kReadTypes =
    "\n"
    "export type AiTaints = \"never\" | \"always\" | \"by_author\";\n"
    "\n"
    "/** An assistant read: the engine method serving it, its grant and module (\"\": none). */\n"
    "export interface AiReadRow {\n"
    "  readonly id: string;\n"
    "  readonly method: string;\n"
    "  readonly permission: string;\n"
    "  readonly block: string;\n"
    "  readonly doc: string;\n"
    "}\n"
    "\n"
    "export interface AiEntityRow extends AiReadRow {\n"
    "  readonly kind: string;\n"
    "  readonly taints: AiTaints;\n"
    "}\n"
    "\n"
    "export interface AiCheckRow extends AiReadRow {\n"
    "  readonly severity: \"review\";\n"
    "}\n"
    "\n"
    "export interface AiResolverRow {\n"
    "  readonly kind: string;\n"
    "  readonly entity: string;\n"
    "  readonly method: string;\n"
    "  readonly permission: string;\n"
    "  readonly block: string;\n"
    "}\n";

// Borrows JSON's quoting and escaping, which TypeScript reads as a string literal: say "hi"
// becomes "say \"hi\"".
std::string quoted_text(std::string_view text) {
  return core::Json(std::string(text)).dump();
}

// The name goes out bare, so it must be a valid TypeScript property name; only the value is
// escaped.
std::string member(std::string_view name, std::string_view value) {
  return std::string(name) + ": " + quoted_text(value);
}

// Ends without a comma, so a caller adding columns must put ", " first.
std::string read_members(const db::AiReadRow& row) {
  return member("id", row.key) + ", " + member("method", row.method) + ", " +
         member("permission", row.permission) + ", " + member("block", row.block) + ", " +
         member("doc", row.doc);
}

// Row is deduced from the span, so a table must arrive as a std::span already; a vector would not
// convert. An empty one still gives a valid empty list.
template <class Row, class Render>
void append_rows(std::string& out, std::string_view name, std::string_view type,
                 std::span<const Row> rows, Render render) {
  out += "\nexport const " + std::string(name) + ": readonly " + std::string(type) + "[] = [\n";
  for (const Row& row : rows) out += "  { " + render(row) + " },\n";
  out += "];\n";
}

}  // namespace

void append_read_catalogues(std::string& out) {
  out += kReadTypes;
  append_rows(out, "AI_ENTITIES", "AiEntityRow", db::ai_entities(), [](const db::AiEntityRow& row) {
    // The enumerator's value is the index, so kAiTaintsWords must keep the enum's order and use
    // the words of AiTaints.
    return read_members(row.read) + ", " + member("kind", row.kind) + ", " +
           member("taints", db::kAiTaintsWords[static_cast<std::size_t>(row.taints)]);
  });
  append_rows(out, "AI_METRICS", "AiReadRow", db::ai_metrics(), read_members);
  append_rows(out, "AI_REPORTS", "AiReadRow", db::ai_reports(), read_members);
  append_rows(out, "AI_CHECKS", "AiCheckRow", db::ai_checks(), [](const db::AiCheckRow& row) {
    // AiCheckRow admits only "review" here; another severity would fail the interface's type
    // check.
    return read_members(row.read) + ", " + member("severity", row.severity);
  });
  append_rows(out, "AI_EXPLAINS", "AiReadRow", db::ai_explains(), read_members);
  append_rows(
      out, "AI_RESOLVERS", "AiResolverRow", db::ai_resolvers(), [](const db::AiResolverRow& row) {
        // Skips read_members because a resolver row has no id or doc: its key is written as the
        // kind.
        return member("kind", row.read.key) + ", " + member("entity", row.entity) + ", " +
               member("method", row.read.method) + ", " +
               member("permission", row.read.permission) + ", " + member("block", row.read.block);
      });
}

}  // namespace tavoro::tools
