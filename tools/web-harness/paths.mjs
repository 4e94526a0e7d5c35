// Where the harness finds the repository, the web app and its packages.
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const REPO_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
export const WEB_ROOT = path.join(REPO_ROOT, "apps", "web");
export const HOST_CONFIG = path.join(REPO_ROOT, "apps", "desktop", "host-config.json");

// playwright-core is a dependency of the web app, not of the repository root.
export const requireFromWeb = createRequire(path.join(WEB_ROOT, "package.json"));
