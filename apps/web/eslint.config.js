// Lint of the interface: TypeScript's and React's hook rules, and the layer order
// kept as data in import-layers.json.
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";
import layers from "./eslint/import-layers.js";

const LAYER_TABLE = new URL("./import-layers.json", import.meta.url).pathname;

// ESLint's cache keeps a file's result while its config is unchanged, and knows
// a plugin by its name and version only: the layer rule's version is a hash of
// its code and of the table it reads, so editing either lints every file again.
const layersVersion = createHash("sha256")
  .update(readFileSync(new URL("./eslint/import-layers.js", import.meta.url)))
  .update(readFileSync(LAYER_TABLE))
  .digest("hex")
  .slice(0, 16);
const layersPlugin = { ...layers, meta: { ...layers.meta, version: layersVersion } };

const ON_BOOK_CLOCK = "Write the time on the book's clock (useBookClock, useMoment), not this device's.";
const DEVICE_CLOCK_READS = [
  { selector: "CallExpression[callee.property.name=/^get(Hours|Minutes|Seconds)$/]", message: ON_BOOK_CLOCK },
  { selector: "CallExpression[callee.property.name='toLocaleTimeString']", message: ON_BOOK_CLOCK },
  { selector: "CallExpression[callee.property.name='toLocaleString'][callee.object.type='NewExpression'][callee.object.callee.name='Date']", message: ON_BOOK_CLOCK },
  { selector: "Property[key.name=/^(timeStyle|hour|minute)$/]", message: ON_BOOK_CLOCK },
];

export default tseslint.config(
  { ignores: ["dist-desktop/", "dist-web/", "dist-placeholder/", "node_modules/"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    files: ["src/**/*.{ts,tsx}"],
    extends: [reactHooks.configs.flat.recommended],
    languageOptions: { globals: globals.browser },
    plugins: { "tavoro-layers": layersPlugin },
    rules: {
      "tavoro-layers/import-layers": ["error", { table: LAYER_TABLE }],
      // A variable read by a closure before its one assignment stays `let`: as a
      // const the early read would fall into the temporal dead zone.
      "prefer-const": ["error", { ignoreReadBeforeAssign: true }],
      // A leading underscore marks a parameter kept for its place in a signature.
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
      // A time of day read on this device's clock differs from the book's: the till in
      // Nairobi kept on a laptop set to London. Every instant is written by the book's
      // clock (books/book-clock.ts, useBookClock and useMoment).
      "no-restricted-syntax": ["error", ...DEVICE_CLOCK_READS],
    },
  },
  {
    // The book's clock itself; a zip entry's time, which the format keeps in the
    // device's own time; the account's sign-ins and a firm's leads, which belong to
    // no book; and the tests, which make their instants.
    files: ["src/books/book-clock.ts", "src/kit/export/zip.ts", "src/signin/devices.ts", "src/practice/leads-tab.tsx", "src/**/*.test.{ts,tsx}"],
    rules: { "no-restricted-syntax": "off" },
  },
  {
    files: ["public/**/*.js"],
    languageOptions: { globals: globals.browser, sourceType: "script" },
  },
  {
    files: ["web-build/**/*.js"],
    languageOptions: { globals: globals.serviceworker, sourceType: "script" },
  },
  {
    files: ["*.{js,ts}", "eslint/**/*.js", "browser-tests/**/*.mjs", "web-build/**/*.ts"],
    languageOptions: { globals: globals.node },
  },
);
