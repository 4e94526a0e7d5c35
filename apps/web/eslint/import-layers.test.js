// @vitest-environment node
// The layer rule over the repository's own table: what it lets through, what it
// names, a screen area that reaches into another, and a table that would allow a
// circle.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { RuleTester } from "eslint";
import tseslint from "typescript-eslint";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { importLayersRule, loadLayerTable } from "./import-layers.js";

const WEB = path.resolve(import.meta.dirname, "..");
const TABLE = path.join(WEB, "import-layers.json");
const options = [{ table: TABLE }];
const at = (file) => path.join(WEB, file);

const tester = new RuleTester({ languageOptions: { parser: tseslint.parser } });

tester.run("import-layers", importLayersRule, {
  valid: [
    { filename: at("src/kit/format.ts"), code: 'import { core } from "@/wasm/core"; import { cn } from "./cn";', options },
    { filename: at("src/page/status.ts"), code: 'import { db } from "../engine/client"; import "@tanstack/react-query";', options },
    { filename: at("src/tax/tax-screen.tsx"), code: 'import { PageHeader } from "@/page/page-header"; import { balanceMap } from "@/books/reports/trial-balance";', options },
    { filename: at("src/boot/boot.tsx"), code: 'export { router } from "@/app/router";', options },
    { filename: at("src/startup.ts"), code: 'const main = () => import("./main");', options },
    { filename: at("src/boot/theme-init.test.ts"), code: 'import script from "../../public/theme-init.js?raw";', options },
    { filename: at("vite.config.ts"), code: 'import { plugin } from "./src/app/anything";', options },
  ],
  invalid: [
    {
      filename: at("src/kit/ui/badge.tsx"),
      code: 'import x from "../../app/notify";',
      options,
      errors: [
        {
          message:
            'src/kit/ui/badge.tsx (layer kit) imports "../../app/notify" of the app layer; the kit layer may import only base, notify, wasm, packs, device, engine, files (see import-layers.json).',
        },
      ],
    },
    {
      filename: at("src/engine/hosts/cloud-book.ts"),
      code: [
        'import type { X } from "@/app/query-client";',
        'export * from "@/boot/boot";',
        'vi.mock("@/kit/format");',
        'import("@/app/routes");',
        'type Y = import("@/app/status").BookStatus;',
      ].join("\n"),
      options,
      errors: [1, 2, 3, 4, 5].map((line) => ({ messageId: "upward", line })),
    },
    {
      filename: at("src/base/constants.ts"),
      code: 'import { reportError } from "@/notify/notify";',
      options,
      errors: [{ message: /the base layer may import only nothing else/ }],
    },
    {
      filename: at("src/tax/working-detail.tsx"),
      code: 'import { balanceMap } from "@/accountant/trial-balance";',
      options,
      errors: [{ message: /^src\/tax\/working-detail\.tsx \(layer tax\) imports "@\/accountant\/trial-balance" of the accountant layer;/ }],
    },
    {
      filename: at("src/app/routes.tsx"),
      code: 'import { lab } from "@/lab/lab";',
      options,
      errors: [{ message: 'src/app/routes.tsx imports "@/lab/lab", which is src/lab/lab, in no layer of import-layers.json.' }],
    },
    {
      filename: at("src/lab/lab.ts"),
      code: "export const lab = 1;",
      options,
      errors: [{ message: "src/lab/lab.ts is in no layer of import-layers.json: add its folder to a layer." }],
    },
  ],
});

// Two screen areas over one shared layer, and the routes on top: an area reaches the
// shared layer and the routes reach every area, but no area reaches another, by any
// form of import.
const areas = mkdtempSync(path.join(tmpdir(), "areas-"));
const AREAS_TABLE = path.join(areas, "layers.json");
writeFileSync(
  AREAS_TABLE,
  JSON.stringify({
    root: "src",
    layers: [
      { name: "page", paths: ["page"], imports: [] },
      { name: "money", paths: ["money"], imports: ["page"] },
      { name: "tax", paths: ["tax"], imports: ["page"] },
      { name: "app", paths: ["app"], imports: ["page", "money", "tax"] },
    ],
  }),
);
const areaOptions = [{ table: AREAS_TABLE }];
const inAreas = (file) => path.join(areas, file);
afterAll(() => rmSync(areas, { recursive: true, force: true }));

tester.run("import-layers between screen areas", importLayersRule, {
  valid: [
    { filename: inAreas("src/money/money-screen.tsx"), code: 'import { PageHeader } from "@/page/page-header"; import { rows } from "./rows";', options: areaOptions },
    { filename: inAreas("src/app/routes.tsx"), code: 'const money = () => import("@/money/money-screen"); const tax = () => import("../tax/tax-screen");', options: areaOptions },
  ],
  invalid: [
    {
      filename: inAreas("src/money/money-screen.tsx"),
      code: 'import { TaxScreen } from "@/tax/tax-screen";',
      options: areaOptions,
      errors: [
        {
          message:
            'src/money/money-screen.tsx (layer money) imports "@/tax/tax-screen" of the tax layer; the money layer may import only page (see layers.json).',
        },
      ],
    },
    {
      filename: inAreas("src/tax/tax-screen.tsx"),
      code: [
        'import type { Entry } from "../money/rows";',
        'const sheet = () => import("@/money/entry-sheet");',
        'vi.mock("@/money/money-screen");',
        'import { routeTree } from "@/app/routes";',
      ].join("\n"),
      options: areaOptions,
      errors: [
        { line: 1, message: /imports "..\/money\/rows" of the money layer/ },
        { line: 2, message: /imports "@\/money\/entry-sheet" of the money layer/ },
        { line: 3, message: /imports "@\/money\/money-screen" of the money layer/ },
        { line: 4, message: /imports "@\/app\/routes" of the app layer/ },
      ],
    },
  ],
});

describe("the layer table", () => {
  let folder;
  beforeAll(() => {
    folder = mkdtempSync(path.join(tmpdir(), "layers-"));
  });
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  function tableWith(layers) {
    const file = path.join(folder, "layers.json");
    writeFileSync(file, JSON.stringify({ root: "src", layers }));
    return file;
  }

  it("refuses a layer that imports one listed after it", () => {
    const file = tableWith([
      { name: "low", paths: ["low"], imports: ["high"] },
      { name: "high", paths: ["high"], imports: ["low"] },
    ]);
    expect(() => loadLayerTable(file)).toThrow("the low layer imports high, which is not a layer listed before it");
  });

  it("keeps the repository's table in one order", () => {
    expect(loadLayerTable(TABLE).layers.map((layer) => layer.name)).toContain("app");
  });

  it("lets no screen area of the repository's table import another", () => {
    const { layers } = loadLayerTable(TABLE);
    const names = layers.map((layer) => layer.name);
    const shared = names.slice(0, names.indexOf("page") + 1);
    const areas = names.slice(names.indexOf("home"), names.indexOf("frame"));
    expect(areas).toEqual(expect.arrayContaining(["home", "settings", "money", "invoices", "bills", "tax"]));
    for (const area of areas) {
      const row = layers.find((layer) => layer.name === area);
      expect(row.imports.filter((name) => areas.includes(name)), area).toEqual([]);
      expect(row.imports, area).toEqual(expect.arrayContaining(shared));
    }
    expect(layers.find((layer) => layer.name === "frame").imports.filter((name) => areas.includes(name))).toEqual([]);
    expect(layers.find((layer) => layer.name === "app").imports).toEqual(expect.arrayContaining([...areas, "frame"]));
  });
});
