// The import-layers rule: a file of the interface may import its own layer and the
// layers its row of the layer table names, and those rows only name layers listed
// before them, so the layers keep one order and no import circle spans two of them.
// Imports count in every form a module can be pulled in: static, re-exported,
// dynamic, type-only, and named to Vitest's module mocks.
import { readFileSync } from "node:fs";
import path from "node:path";

const MOCK_CALLS = new Set(["mock", "doMock", "unmock", "doUnmock", "importActual", "importMock"]);
const EXTENSION = /\.(?:[cm]?[jt]sx?|css|json)$/;

const tables = new Map();

/** Reads a layer table and checks that each layer imports only layers before it. */
export function loadLayerTable(tablePath) {
  const table = JSON.parse(readFileSync(tablePath, "utf8"));
  const below = new Set();
  for (const layer of table.layers) {
    if (below.has(layer.name)) throw new Error(`${tablePath}: the layer ${layer.name} is listed twice`);
    for (const name of layer.imports) {
      if (!below.has(name)) {
        throw new Error(`${tablePath}: the ${layer.name} layer imports ${name}, which is not a layer listed before it`);
      }
    }
    below.add(layer.name);
  }
  return { root: path.resolve(path.dirname(tablePath), table.root), rootName: table.root, layers: table.layers };
}

function tableAt(tablePath) {
  let table = tables.get(tablePath);
  if (!table) {
    table = loadLayerTable(tablePath);
    tables.set(tablePath, table);
  }
  return table;
}

function holds(layerPath, relative) {
  return (
    relative === layerPath ||
    relative.startsWith(`${layerPath}/`) ||
    relative.replace(EXTENSION, "") === layerPath.replace(EXTENSION, "")
  );
}

/** Where a file sits: its path under the root and its layer (null: in none); undefined outside the root. */
function place(table, absolute) {
  const relative = path.relative(table.root, absolute).split(path.sep).join("/");
  if (relative === "" || relative.startsWith("../") || path.isAbsolute(relative)) return undefined;
  const layer = table.layers.find((candidate) => candidate.paths.some((p) => holds(p, relative)));
  return { shown: `${table.rootName}/${relative}`, layer: layer ?? null };
}

/** The file a specifier names: "@/" is the root (the bundler's alias), "." is relative. */
function resolve(table, file, specifier) {
  const bare = specifier.split("?")[0];
  if (bare.startsWith("@/")) return path.join(table.root, bare.slice(2));
  if (bare.startsWith(".")) return path.resolve(path.dirname(file), bare);
  return null;
}

function literalText(node) {
  if (!node) return null;
  if (node.type === "Literal" && typeof node.value === "string") return node.value;
  if (node.type === "TemplateLiteral" && node.expressions.length === 0) return node.quasis[0].value.cooked;
  if (node.type === "TSLiteralType") return literalText(node.literal);
  return null;
}

export const importLayersRule = {
  meta: {
    type: "problem",
    docs: { description: "Keeps each layer of the interface to the imports its row of the layer table allows" },
    schema: [
      {
        type: "object",
        properties: { table: { type: "string" } },
        required: ["table"],
        additionalProperties: false,
      },
    ],
    messages: {
      upward:
        '{{file}} (layer {{layer}}) imports "{{specifier}}" of the {{target}} layer; the {{layer}} layer may import only {{allowed}} (see {{table}}).',
      unknownTarget: '{{file}} imports "{{specifier}}", which is {{target}}, in no layer of {{table}}.',
      unknownFile: "{{file}} is in no layer of {{table}}: add its folder to a layer.",
    },
  },

  create(context) {
    const tablePath = context.options[0].table;
    const table = tableAt(tablePath);
    const file = context.physicalFilename;
    const own = place(table, file);
    if (own === undefined) return {};
    const tableName = path.basename(tablePath);

    function check(node, specifier) {
      if (specifier === null || own.layer === null) return;
      const target = resolve(table, file, specifier);
      if (target === null) return;
      const found = place(table, target);
      if (found === undefined) return;
      const data = { file: own.shown, specifier, table: tableName, layer: own.layer.name };
      if (found.layer === null) {
        context.report({ node, messageId: "unknownTarget", data: { ...data, target: found.shown } });
        return;
      }
      if (found.layer === own.layer || own.layer.imports.includes(found.layer.name)) return;
      const allowed = own.layer.imports.length > 0 ? own.layer.imports.join(", ") : "nothing else";
      context.report({ node, messageId: "upward", data: { ...data, target: found.layer.name, allowed } });
    }

    return {
      Program(node) {
        if (own.layer === null) context.report({ node, messageId: "unknownFile", data: { file: own.shown, table: tableName } });
      },
      ImportDeclaration: (node) => check(node.source, literalText(node.source)),
      ExportNamedDeclaration: (node) => node.source && check(node.source, literalText(node.source)),
      ExportAllDeclaration: (node) => check(node.source, literalText(node.source)),
      ImportExpression: (node) => check(node.source, literalText(node.source)),
      TSImportType: (node) => check(node.argument, literalText(node.argument)),
      CallExpression(node) {
        const callee = node.callee;
        const isMock =
          callee.type === "MemberExpression" &&
          callee.object.type === "Identifier" &&
          callee.object.name === "vi" &&
          callee.property.type === "Identifier" &&
          MOCK_CALLS.has(callee.property.name);
        if (isMock && node.arguments[0]) check(node.arguments[0], literalText(node.arguments[0]));
      },
    };
  },
};

export default {
  meta: { name: "tavoro-layers" },
  rules: { "import-layers": importLayersRule },
};
