// @vitest-environment node
// The layer rule over the repository's own table: what it lets through, what it
// names, and a table that would allow a circle.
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
    { filename: at("src/app/status.ts"), code: 'import { db } from "../engine/client"; import "@tanstack/react-query";', options },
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
});
