// The checks' own rules, on small made-up trees and snippets.
import assert from "node:assert/strict";
import { test } from "node:test";
import { checkFile, loadTable, unusedEntries } from "./check-includes.mjs";
import { checkText } from "./check-try.mjs";
import { tokenize } from "./cpp_source.mjs";

const table = loadTable({
  sources: ["engine", "apps/desktop", "tests"],
  include_roots: ["engine", "apps", "tests"],
  test_files: ["*_test.cpp", "*/testing/*"],
  layers: {
    "engine/core": { may_include: [] },
    "engine/core/native": { may_include: ["engine/core"] },
    "engine/db": { may_include: ["engine/core"] },
    "engine/db/books": { may_include: ["engine/core", "engine/db"] },
    "apps/desktop": {
      may_include: ["engine/core", "engine/db/**", "apps/desktop/platform"],
      test_may_include: ["tests/fakes"],
    },
    "apps/desktop/platform": { may_include: [] },
    "tests/fakes": { may_include: [] },
  },
  system_headers: {
    posix: { headers: ["unistd.h", "sys/*"], only_in: ["apps/desktop/platform", "tests/**"] },
  },
});

const tree = new Set([
  "engine/core/money.hpp",
  "engine/core/native/sha.hpp",
  "engine/db/store.hpp",
  "engine/db/books/chart.hpp",
  "apps/desktop/platform/file_io.hpp",
  "apps/desktop/files/local.hpp",
  "tests/fakes/temp_dir.hpp",
  "engine/db/shared.hpp",
  "tests/db/shared.hpp", // "db/shared.hpp" matches two roots
]);
const exists = (p) => tree.has(p);

function messages(file, include) {
  return checkFile(table, file, `// a file\n${include}\n`, exists).map((p) => `${p.line} ${p.message}`);
}

test("includes are checked against the layer that most closely holds each file", () => {
  const refused = /may not include/;
  const cases = [
    // [including file, include line, refused?]
    ["engine/db/store.cpp", '#include "db/books/chart.hpp"', true],
    ["engine/core/native/sha.cpp", '#include "core/money.hpp"', false],
    ["engine/core/money.cpp", '#include "core/native/sha.hpp"', true],
    ["engine/db/books/chart.cpp", '#include "db/store.hpp"', false],
    ["engine/core/dates.cpp", '#include "db/store.hpp"', true],
    ["apps/desktop/files/a.cpp", '#include "db/books/chart.hpp"', false], // engine/db/**
    ["apps/desktop/files/a.cpp", '#include "desktop/platform/file_io.hpp"', false],
    ["apps/desktop/platform/b.cpp", '#include "desktop/files/local.hpp"', true],
    ["apps/desktop/files/a.cpp", '#include "fakes/temp_dir.hpp"', true],
    ["apps/desktop/files/a_test.cpp", '#include "fakes/temp_dir.hpp"', false],
    ["apps/desktop/files/testing/double.hpp", '#include "fakes/temp_dir.hpp"', false],
    ["apps/desktop/files/a.cpp", '#include "local.hpp"', false], // beside the file
  ];
  for (const [file, include, isRefused] of cases) {
    const found = messages(file, include);
    assert.equal(found.some((m) => refused.test(m)), isRefused, `${file}: ${include} -> ${found}`);
  }
});

test("the report names the line, the include and what the layer may include", () => {
  const [problem] = checkFile(
    table,
    "engine/core/dates.cpp",
    '#include <string>\n\n#include "db/store.hpp"\n',
    exists,
  );
  assert.deepEqual(problem, {
    line: 3,
    include: '"db/store.hpp"',
    message:
      "reaches engine/db/store.hpp in engine/db, which engine/core may not include (it may include: only itself)",
  });
});

test("posix headers stand only where the table allows them, tests getting no exemption", () => {
  const posix = /posix header/;
  const cases = [
    ["apps/desktop/files/a.cpp", "#include <unistd.h>", true],
    ["apps/desktop/files/a_test.cpp", "#include <sys/stat.h>", true],
    ["apps/desktop/platform/b.cpp", "#include <sys/stat.h>", false],
    ["apps/desktop/platform/b_test.cpp", "#include <unistd.h>", false],
    ["tests/fakes/c.cpp", "#  include <sys/socket.h>", false],
    ["engine/core/money.cpp", "#include <unistd.h>", true],
    ["engine/core/money.cpp", "#include <sysexits.h>", false], // not in the group
    ["apps/desktop/files/a.cpp", "#include <string>", false],
    ["apps/desktop/files/a.cpp", "// #include <unistd.h>", false],
  ];
  for (const [file, include, isRefused] of cases) {
    const found = messages(file, include);
    assert.equal(found.some((m) => posix.test(m)), isRefused, `${file}: ${include} -> ${found}`);
  }
});

test("a quoted include must resolve, and to one file only", () => {
  assert.deepEqual(messages("engine/db/store.cpp", '#include "db/nowhere.hpp"'), [
    "2 resolves neither beside the file nor against the include roots",
  ]);
  assert.deepEqual(messages("apps/desktop/files/a.cpp", '#include "db/shared.hpp"'), [
    "2 is ambiguous: engine/db/shared.hpp and tests/db/shared.hpp both match through the include roots",
  ]);
  assert.deepEqual(messages("apps/web/x.cpp", '#include "db/store.hpp"'), [
    "1 is in no layer of tools/checks/cpp-layers.json",
  ]);
});

test("the table must name only layers it has", () => {
  assert.throws(
    () => loadTable({ sources: [], include_roots: [], layers: { a: { may_include: ["b/**"] } } }),
    /layer a names unknown layer b\/\*\*/,
  );
});

test("the domains' rows name what they use one by one, in no circle, and nothing more", () => {
  const domains = (rows) =>
    loadTable({
      sources: [],
      include_roots: [],
      test_files: ["*_test.cpp"],
      named_rows: ["db"],
      layers: { db: {}, ...rows },
    });
  assert.throws(
    () => domains({ "db/base": {}, "db/sales": { may_include: ["db/**"] } }),
    /db\/sales names db\/\*\*: its row names the layers it uses one by one/,
  );
  assert.throws(
    () =>
      domains({
        "db/base": { may_include: ["db/books"] },
        "db/books": { may_include: ["db/sales"] },
        "db/sales": { may_include: ["db/base"] },
      }),
    /circle: db\/books -> db\/sales -> db\/base -> db\/books/,
  );
  // Tests may still reach every domain: they link the entry.
  const rules = domains({
    "db/base": {},
    "db/books": { may_include: ["db/base"] },
    "db/sales": { may_include: ["db/base", "db/books"], test_may_include: ["db/**"] },
  });
  const reached = new Map();
  const files = new Set(["db/base/store.hpp", "db/books/books.hpp"]);
  const check = (file, include) =>
    checkFile({ ...rules, roots: [""] }, file, `#include "${include}"\n`, (p) => files.has(p), reached);
  check("db/sales/a.cpp", "db/books/books.hpp");
  check("db/sales/a_test.cpp", "db/base/store.hpp");
  assert.deepEqual(unusedEntries(rules, reached), [
    { layer: "db/books", entry: "db/base" },
    { layer: "db/sales", entry: "db/base" },
  ]);
});

test("TAVORO_TRY is accepted only bound to a name, assigned, or as a statement", () => {
  const accepted = [
    "auto x = TAVORO_TRY(f());",
    "const std::vector<int> rows = TAVORO_TRY(read(a, b));",
    "auto [a, b] = TAVORO_TRY(pair());",
    "x = TAVORO_TRY(f());",
    "out.rows[i] = TAVORO_TRY(row(i));",
    'json["name"] = TAVORO_TRY(name_of(books, id));',
    "TAVORO_TRY(check(a, [&] { return g(b); }));",
    "if (ready) TAVORO_TRY(write(x));",
    "if (ready) {\n  x = TAVORO_TRY(f());\n}",
    "else TAVORO_TRY(write(x));",
    "for (const auto& row : rows) total = TAVORO_TRY(add(total, row));",
    "switch (kind) {\n  case Kind::A:\n    TAVORO_TRY(f());\n    break;\n}",
    "const auto add = [&](Row row) -> Result<Flow> {\n  TAVORO_TRY(f(row));\n  return Flow{};\n};",
    "auto x =\n    TAVORO_TRY(f(a,\n                 b));",
    "#define X TAVORO_TRY(a) + 1\n// TAVORO_TRY(a) + 1\nconst char* s = \"TAVORO_TRY(a) + 1\";",
  ];
  for (const code of accepted) assert.deepEqual(checkText(code), [], code);

  const refused = [
    ["return f(TAVORO_TRY(x));", "inside an argument list"],
    ["return TAVORO_TRY(x);", 'after "return"'],
    ["Foo foo{TAVORO_TRY(a), TAVORO_TRY(b)};", "inside a braced initialiser"],
    ["g(x, TAVORO_TRY(y));", "inside an argument list"],
    ["auto s = TAVORO_TRY(a) + TAVORO_TRY(b);", "part of a larger expression"],
    ["auto x = TAVORO_TRY(f(TAVORO_TRY(g())));", "inside an argument list"],
    ["rows.push_back({TAVORO_TRY(a), b});", "inside a braced initialiser"],
    ["if (!TAVORO_TRY(has_table(c))) return {};", "inside an argument list"],
    ["for (const auto& r : TAVORO_TRY(rows())) use(r);", "inside an argument list"],
    ["auto x = ok ? a : TAVORO_TRY(b);", "part of a conditional"],
    ["auto x = -TAVORO_TRY(b);", "part of a larger expression"],
    ["total += TAVORO_TRY(b);", 'after "+="'],
    ["auto x = \"r-\" + TAVORO_TRY(new_id());", "part of a larger expression"],
    ["a = b = TAVORO_TRY(c);", "part of a larger expression"],
  ];
  for (const [code, reason] of refused) {
    const found = checkText(`void f() {\n  ${code}\n}`);
    assert.ok(found.length > 0, code);
    assert.equal(found[0].line, 2, code);
    assert.match(found[0].reason, new RegExp(reason.replace(/[()+[\]]/g, "\\$&")), code);
  }
});

test("the tokenizer keeps lines and skips what is not code", () => {
  const words = tokenize(
    'a /* b\nc */ d // e\n#define F(x) \\\n  x\nR"x(g\")x" "h\\"i" \'j\' 1\'000 u8"k" l\n',
  ).map((t) => `${t.line}:${t.text}`);
  assert.deepEqual(words, ["1:a", "2:d", '5:R"x(g\")x"', '5:"h\\"i"', "5:'j'", "5:1'000", '5:u8"k"', "5:l"]);
});
