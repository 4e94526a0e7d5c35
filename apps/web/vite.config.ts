// The interface's build: one single-page bundle that the desktop program embeds
// (dist-desktop), the same sources for a plain web server (`--mode web`:
// dist-web, with its header rules and service worker), and the unit-test set-up
// of Vitest.
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { defineConfig } from "vitest/config";
import { tavoroWasmModules } from "./src/wasm/vite-plugin";
import { WEB_BUILD_MODE } from "./src/base/build-mode";
import { tavoroWebBuild } from "./web-build/plugin";

export default defineConfig(({ mode }) => ({
  plugins: [react(), tailwindcss(), tavoroWasmModules(), tavoroWebBuild()],
  resolve: { alias: { "@": fileURLToPath(new URL("./src", import.meta.url)) } },
  build: {
    outDir: mode === WEB_BUILD_MODE ? "dist-web" : "dist-desktop",
    emptyOutDir: true,
    // The desktop window loads nothing from outside its own origin.
    assetsInlineLimit: 0,
    sourcemap: false,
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
    include: ["src/**/*.test.{ts,tsx}", "eslint/**/*.test.js", "web-build/**/*.test.ts"],
    // Screen tests type and click through jsdom; on a busy two-core runner one
    // such test can pass 5 s without anything being wrong.
    testTimeout: 20_000,
  },
}));
