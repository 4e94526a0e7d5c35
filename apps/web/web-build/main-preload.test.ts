// The boot page's preload names the main module's chunk, and a build without it fails.
import type { IndexHtmlTransformContext } from "vite";
import { mainModulePreload } from "./main-preload.ts";

type Handler = (html: string, context: IndexHtmlTransformContext) => unknown;

function tagsFor(chunks: { fileName: string; facadeModuleId: string | null }[]): unknown {
  const hook = mainModulePreload().transformIndexHtml as { handler: Handler };
  const bundle = Object.fromEntries(chunks.map((chunk) => [chunk.fileName, { type: "chunk", ...chunk }]));
  return hook.handler("<html>", { path: "/index.html", filename: "index.html", bundle } as unknown as IndexHtmlTransformContext);
}

describe("the main module's preload", () => {
  it("names the main module's chunk, not the entry's or a screen's", () => {
    const tags = tagsFor([
      { fileName: "assets/startup-1a.js", facadeModuleId: "/w/apps/web/src/startup.ts" },
      { fileName: "assets/home-screen-2b.js", facadeModuleId: "/w/apps/web/src/home/home-screen.tsx" },
      { fileName: "assets/main-3c.js", facadeModuleId: "/w/apps/web/src/main.tsx" },
    ]);
    expect(tags).toEqual([{ tag: "link", attrs: { rel: "modulepreload", crossorigin: true, href: "/assets/main-3c.js" }, injectTo: "head" }]);
  });

  it("fails a build that holds no main module", () => {
    expect(() => tagsFor([{ fileName: "assets/startup-1a.js", facadeModuleId: "/w/apps/web/src/startup.ts" }])).toThrow(/no chunk of \/src\/main.tsx/);
  });
});
