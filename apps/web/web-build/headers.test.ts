// @vitest-environment node
import { readFileSync } from "node:fs";
import { headersFile, webPolicy, type HostConfig } from "./headers";

const CONFIG = JSON.parse(
  readFileSync(new URL("../../desktop/host-config.json", import.meta.url), "utf8"),
) as HostConfig;

/** The header lines of each path rule, as a static host reads the file. */
function rules(text: string): Map<string, Map<string, string>> {
  const found = new Map<string, Map<string, string>>();
  let current: Map<string, string> | null = null;
  for (const line of text.split("\n")) {
    if (line === "") continue;
    if (!line.startsWith(" ")) {
      current = new Map();
      found.set(line, current);
      continue;
    }
    const [name, ...value] = line.trim().split(": ");
    current!.set(name!, value.join(": "));
  }
  return found;
}

describe("the web deployment's header rules", () => {
  const policy = webPolicy(CONFIG);
  const file = rules(headersFile(policy));

  it("gives every page the desktop's production policy with the service origins filled in", () => {
    const directives = policy.split("; ");
    expect(directives[0]).toBe("default-src 'self'");
    expect(directives).toContain("script-src 'self' 'wasm-unsafe-eval'");
    expect(directives).toContain(
      `connect-src 'self' ${CONFIG.origins.webService} ${CONFIG.origins.realtime} ${CONFIG.origins.realtimeSocket}`,
    );
    expect(directives).toContain("worker-src 'self' blob:");
    expect(directives).toContain("style-src 'self' 'unsafe-inline'");
    expect(directives.at(-1)).toBe("frame-ancestors 'none'");
    expect(policy).not.toMatch(/[{}]/);
    expect(policy).not.toContain("127.0.0.1");
  });

  it("sends the security headers on every path, and caches only the hashed build files", () => {
    expect([...file.keys()]).toEqual(["/*", "/assets/*", "/assets/*.wasm", "/sw.js", "/sw-engine.js", "/sw-app.js"]);
    expect(Object.fromEntries(file.get("/*")!)).toEqual({
      "Content-Security-Policy": policy,
      "Strict-Transport-Security": "max-age=31536000",
      "X-Frame-Options": "DENY",
      "X-Content-Type-Options": "nosniff",
      "Referrer-Policy": "strict-origin-when-cross-origin",
      "Permissions-Policy": "camera=(self)",
      "Cross-Origin-Opener-Policy": "same-origin",
    });
    expect(file.get("/assets/*")!.get("Cache-Control")).toBe("public, max-age=31536000, immutable");
    expect(file.get("/assets/*.wasm")!.get("Content-Type")).toBe("application/wasm");
    expect(file.get("/sw.js")!.get("Cache-Control")).toBe("no-cache");
    expect(file.get("/sw-engine.js")!.get("Cache-Control")).toBe("no-cache");
  });
});
