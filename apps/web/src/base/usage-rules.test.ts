import { describe, expect, it } from "vitest";
import {
  errorProps,
  matchesSchema,
  nextBatch,
  normaliseRoute,
  osOf,
  appVersion,
  restoredQueue,
  sampledIn,
  scrub,
  setKnownErrorCodes,
  budgetAllows,
  type UsageEvent,
} from "./usage-rules";

setKnownErrorCodes(["NETWORK", "PERIOD_LOCKED"]);

describe("event schemas", () => {
  it.each([
    ["app_opened", {}, true],
    ["app_opened", { extra: "x" }, false],
    ["transaction_recorded", { kind: "income" }, true],
    ["transaction_recorded", { kind: "refund" }, false],
    ["transaction_recorded", {}, false],
    ["statement_imported", { source: "mpesa", lines_bucket: "11-100" }, true],
    ["statement_imported", { source: "mpesa", lines_bucket: "12" }, false],
    ["update_installed", { from: "0.2.9", to: "0.3.0-rc.1" }, true],
    ["update_installed", { from: "0.2.9", to: "latest" }, false],
    ["error_shown", { code: "NETWORK" }, true],
    ["error_shown", { code: "Failed for jane@example.com" }, false],
    ["made_up", {}, false],
    ["toString", {}, false],
  ])("%s with %j is %s", (event, props, valid) => {
    expect(matchesSchema(event, props as Record<string, string>)).toBe(valid);
  });
});

describe("sampling", () => {
  it.each([
    ["page_viewed", "00000004-0000-4000-8000-000000000000", true],
    ["page_viewed", "00000005-0000-4000-8000-000000000000", false],
    ["transaction_recorded", "fffffffc-0000-4000-8000-000000000000", true],
    ["report_viewed", "fffffffd-0000-4000-8000-000000000000", false],
    ["invoice_created", "fffffffd-0000-4000-8000-000000000000", true],
  ])("%s with id %s kept: %s", (event, id, kept) => {
    expect(sampledIn(event, id)).toBe(kept);
  });

  it("keeps about one sampled event in four", () => {
    let kept = 0;
    for (let n = 0; n < 4000; n += 1) {
      if (sampledIn("transaction_recorded", n.toString(16).padStart(8, "0") + "-0000-4000-8000-000000000000")) {
        kept += 1;
      }
    }
    expect(kept).toBe(1000);
  });
});

describe("the hourly budget", () => {
  it("drops the 21st event of an hour and accepts again an hour later", () => {
    const times = Array.from({ length: 20 }, (_, n) => 1_000 + n);
    expect(budgetAllows(times.slice(0, 19), 2_000)).toBe(true);
    expect(budgetAllows(times, 2_000)).toBe(false);
    expect(budgetAllows(times, 1_000 + 3_600_000)).toBe(true);
  });
});

describe("route normalisation", () => {
  it.each([
    ["/invoices/INV-0042?tab=lines#top", "/invoices/:id"],
    ["//settings//backups/", "/settings/backups"],
    ["/", "/"],
    ["/Jane Wanjiku/a/b/c/d/e/f/g/h/i", "/:id/:id/:id/:id/:id/:id/:id/:id"],
    ["/reports/trial-balance", "/reports/trial-balance"],
  ])("%s becomes %s", (path, route) => {
    expect(normaliseRoute(path)).toBe(route);
  });
});

describe("common props", () => {
  it.each([
    ["Mozilla/5.0 (Linux; Android 14; Pixel 8)", "android"],
    ["Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)", "ios"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "windows"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "macos"],
    ["Mozilla/5.0 (X11; Linux x86_64)", "linux"],
    ["curl/8.0", "other"],
  ])("%s runs on %s", (agent, os) => {
    expect(osOf(agent)).toBe(os);
  });

  it.each([
    ["0.3.0", "0.3.0"],
    ["1.20.300-beta.2", "1.20.300-beta.2"],
    ["1.2", "0.0.0"],
    ["1.2.3-dev.1", "0.0.0"],
    ["1234.0.0", "0.0.0"],
  ])("version %s is sent as %s", (version, sent) => {
    expect(appVersion(version)).toBe(sent);
  });
});

describe("the scrubber", () => {
  it.each([
    ["PIN A012345678B filed", "PIN [pin] filed"],
    ["mail jane.w@example.co.ke now", "mail [email] now"],
    ["see https://example.com/a?b=1 there", "see [url] there"],
    ["open C:\\Users\\jane\\books.tavoro", "open [path]"],
    ["read /home/jane/books failed", "read [path] failed"],
    ["call +254 712 345-678 today", "call [number] today"],
    ["ref 123456 and 1234", "ref [number] and 1234"],
  ])("%s becomes %s", (text, scrubbed) => {
    expect(scrub(text)).toBe(scrubbed);
  });

  it("reads only the first 8,000 characters", () => {
    expect(scrub("a".repeat(9_000))).toHaveLength(8_000);
  });
});

describe("error events", () => {
  it("carries the code and our own frames, never the error's text", () => {
    const error = new TypeError("Could not reach jane@example.com at +254712345678");
    error.stack = [
      "TypeError: Could not reach jane@example.com",
      "    at send (https://app.tavoro.example/assets/index-abc.js:12:34)",
      "    at https://evil.example/other.js:1:1",
      "    at run (/assets/chunk-9.js?v=2:5:6)",
    ].join("\n");
    expect(errorProps(error, "NETWORK", "global")).toEqual({
      error_code: "NETWORK",
      error_name: "TypeError",
      error_source: "global",
      message: "Tavoro operation failed (NETWORK)",
      stack: "    at /assets/index-abc.js:12:34\n    at /assets/chunk-9.js:5:6",
    });
  });

  it("falls back to UNKNOWN, Error and operation, and keeps message and stack within 1,024", () => {
    const error = { name: "SecretError", stack: ["x", ...Array.from({ length: 30 }, (_, n) => `at /assets/${"f".repeat(60)}${n}.js:1:1`)].join("\n") };
    const props = errorProps(error, "NOT_A_CODE", "elsewhere");
    expect(props).toMatchObject({ error_code: "UNKNOWN", error_name: "Error", error_source: "operation" });
    expect(props.message!.length + 1 + props.stack!.length).toBeLessThanOrEqual(1_024);
    expect(props.stack!.split("\n").length).toBeLessThan(20);
    expect(matchesSchema("error", props)).toBe(true);
  });
});

function event(n: number, size = 0): UsageEvent {
  return { id: `id-${n}`, at: n, event: "app_opened", props: { pad: "x".repeat(size) } };
}

describe("batches", () => {
  it("sends the first 50 of 60 events", () => {
    const queue = Array.from({ length: 60 }, (_, n) => event(n));
    const { body, count } = nextBatch("install", queue);
    expect(count).toBe(50);
    expect(JSON.parse(body)).toEqual({ installId: "install", events: queue.slice(0, 50) });
  });

  it("cuts a batch over 65,536 bytes from the end, but always sends one event", () => {
    const queue = Array.from({ length: 10 }, (_, n) => event(n, 10_000));
    const cut = nextBatch("install", queue);
    expect(cut.count).toBe(6);
    expect(new TextEncoder().encode(cut.body).length).toBeLessThanOrEqual(65_536);
    expect(nextBatch("install", [event(0, 70_000)]).count).toBe(1);
  });
});

describe("the stored queue", () => {
  const common = { app_version: "0.3.0", platform: "web", os: "linux", route: "/", country_pack: "KE", locale: "en-KE" };
  const valid = (n: number): UsageEvent => ({ id: `s-${n}`, at: n, event: "app_opened", props: common });

  it("keeps valid stored events before those recorded so far, the last 100 in all", () => {
    const stored = [valid(1), { ...valid(2), props: { ...common, email: "x" } }, { id: 3 }, valid(4)];
    const recorded = [valid(5)];
    expect(restoredQueue(JSON.stringify(stored), recorded).map((kept) => kept.id)).toEqual(["s-1", "s-4", "s-5"]);
    const many = Array.from({ length: 120 }, (_, n) => valid(n));
    expect(restoredQueue(JSON.stringify(many), recorded)).toHaveLength(100);
  });

  it.each([["not json"], ["{}"], ["x".repeat(262_145)], [null]])("ignores a stored queue of %#", (text) => {
    expect(restoredQueue(text, [valid(9)])).toEqual([valid(9)]);
  });
});
