// The interface's build: one single-page bundle that the desktop program embeds
// (dist-desktop), the same sources for a plain web server (`--mode web`:
// dist-web, with its header rules and service worker), and the unit-test set-up
// of Vitest.
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { availableParallelism } from "node:os";
import { configDefaults, defineConfig } from "vitest/config";
import { tavoroWasmModules } from "./src/wasm/vite-plugin.ts";
import { WEB_BUILD_MODE } from "./src/base/build-mode.ts";
import { mainModulePreload } from "./web-build/main-preload.ts";
import { tavoroWebBuild } from "./web-build/plugin.ts";

const TEST_FILES = ["src/**/*.test.{ts,tsx}", "eslint/**/*.test.js", "web-build/**/*.test.ts"];
// Files that need Node's own globals beside jsdom's (Web Crypto's subtle,
// performance marks, its streams and events), or compare objects made on
// Node's side with their own: a VM context offers only jsdom's window, so these
// run in a process of their own, as every file did before.
const NODE_REALM_TEST_FILES = [
  "src/app/activation.test.ts",
  "src/bank/import/import-screen.test.tsx",
  "src/bank/import/statement-import.test.ts",
  "src/base/conversions.test.ts",
  "src/base/telemetry.test.ts",
  "src/boot/boot.test.tsx",
  "src/engine/hosts/browser/books-worker.test.ts",
  "src/engine/hosts/native-host.test.ts",
  "src/online/assistant-transport.test.ts",
  "src/online/event-stream.test.ts",
  "src/startup.test.ts",
];

export default defineConfig(({ mode }) => ({
  plugins: [react(), tailwindcss(), tavoroWasmModules(), tavoroWebBuild(), mainModulePreload()],
  resolve: { alias: { "@": fileURLToPath(new URL("./src", import.meta.url)) } },
  build: {
    outDir: mode === WEB_BUILD_MODE ? "dist-web" : "dist-desktop",
    emptyOutDir: true,
    // The desktop window loads nothing from outside its own origin.
    assetsInlineLimit: 0,
    sourcemap: false,
    // The entry chunk is what the first screen needs before any route's own
    // chunk: React, the router, the query cache, the form and table cores, the
    // accessible primitives, the kit and the engine host (about 1.1 MB, 340 kB
    // gzipped). Splitting it would only make more files loaded at the same
    // moment: the desktop program serves them from its own memory and the web
    // build's service worker keeps them after the first visit. The limit is
    // set above it, so a screen's chunk or the entry growing past it still warns.
    chunkSizeWarningLimit: 1300,
    rolldownOptions: {
      output: {
        // The entry module keeps a recognisable name: the boot page loads it first.
        entryFileNames: (chunk) =>
          chunk.isEntry ? "assets/startup-[hash].js" : "assets/[name]-[hash].js",
      },
    },
  },
  test: {
    environment: "jsdom",
    globals: true,
    setupFiles: ["./vitest.setup.ts"],
    // Screen tests type and click through jsdom; on a busy two-core runner one
    // such test can pass 5 s without anything being wrong.
    testTimeout: 20_000,
    // Vitest's default leaves one core idle, half of a two-core runner.
    maxWorkers: availableParallelism(),
    projects: [
      {
        extends: true,
        test: {
          name: "unit",
          include: TEST_FILES,
          exclude: [...configDefaults.exclude, ...NODE_REALM_TEST_FILES],
          // Each file still gets a fresh global context, but a worker imports
          // jsdom once instead of once per file, which cost more than the tests.
          pool: "vmThreads",
        },
      },
      {
        extends: true,
        test: { name: "node-realm", include: NODE_REALM_TEST_FILES, pool: "forks" },
      },
    ],
  },
}));
