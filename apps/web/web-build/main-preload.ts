// The boot page asks for the main module beside the entry module, in both builds.
// The entry waits for the splash to be painted before it imports the main module
// (the desktop shell is told of that paint); fetched and compiled only then, the
// main module's 1.1 MB were the longest wait before the first screen. A module
// preload fetches and compiles without running it, and holds neither the
// parsing of the page nor its first paint.
import type { HtmlTagDescriptor, Plugin } from "vite";

const MAIN_MODULE = "/src/main.tsx";

export function mainModulePreload(): Plugin {
  return {
    name: "tavoro-main-preload",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, context): HtmlTagDescriptor[] {
        const main = Object.values(context.bundle ?? {}).find(
          (item) => item.type === "chunk" && item.facadeModuleId?.endsWith(MAIN_MODULE) === true,
        );
        if (!main) throw new Error(`The build holds no chunk of ${MAIN_MODULE}.`);
        return [{ tag: "link", attrs: { rel: "modulepreload", crossorigin: true, href: `/${main.fileName}` }, injectTo: "head" }];
      },
    },
  };
}
