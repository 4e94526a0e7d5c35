import { parseRetryAfter } from "./retry-after";

const NOW = Date.parse("2025-03-01T10:00:00.000Z");

describe("parseRetryAfter", () => {
  it.each([
    ["7200", 3_600],
    ["120", 120],
    ["0", 0],
    [" 15 ", 15],
    // HTTP dates hold whole seconds: 10:01:31 is 90.2 s after 10:00:00.800.
    [new Date(NOW + 800 + 90_200).toUTCString(), 91],
    [new Date(NOW - 60_000).toUTCString(), 0],
    [new Date(NOW + 86_400_000).toUTCString(), 3_600],
  ])("reads %j as %d seconds", (header, seconds) => {
    expect(parseRetryAfter(header, NOW + 800)).toBe(seconds);
  });

  it.each([null, undefined, "", "soon", "1.5", "-5", "Fri, 99 Foo 2025 10:00:00 GMT"])(
    "gives nothing for %j",
    (header) => {
      expect(parseRetryAfter(header, NOW)).toBeUndefined();
    },
  );
});
