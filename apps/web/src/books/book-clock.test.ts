// The book's clock on the real core: days and times of stored instants in the book's
// zone (its own, else its pack's), whatever zone this device is in.
// @vitest-environment node
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { loadCoreModule } = await import("@/wasm/core");
const { bookClock, offsetFromDays } = await import("./book-clock");
const { bookToday } = await import("./book-reads");

const savedZone = process.env.TZ;

describe("the book's clock", () => {
  beforeAll(async () => {
    serveBuiltModules();
    await loadCoreModule();
  });
  afterAll(() => {
    vi.unstubAllGlobals();
    process.env.TZ = savedZone;
  });

  // Each instant read on a device in another zone than the book's.
  it.each<[string, string | null, string | null, string, string, string]>([
    ["a Kenyan book by its pack's zone", "ke", null, "America/Sao_Paulo", "2026-03-31T20:30:00.000Z", "2026-03-31 23:30"],
    ["past midnight in Nairobi, still the evening before in UTC", "ke", null, "UTC", "2026-03-31T21:30:00.000Z", "2026-04-01 00:30"],
    ["a Nigerian book", "ng", null, "Africa/Nairobi", "2026-01-01T23:15:00.000Z", "2026-01-02 00:15"],
    ["the book's own zone, behind UTC", "ke", "America/Sao_Paulo", "Africa/Nairobi", "2026-04-01T02:30:00.000Z", "2026-03-31 23:30"],
    ["the book's own zone in summer time", "ke", "Europe/London", "Africa/Nairobi", "2026-07-01T23:30:00.000Z", "2026-07-02 00:30"],
    ["a zone this device cannot read falls back to the pack's", "ke", "Mars/Olympus", "UTC", "2026-03-31T20:30:00.000Z", "2026-03-31 23:30"],
    ["no company reads UTC", null, null, "Africa/Nairobi", "2026-03-31T22:30:00.000Z", "2026-03-31 22:30"],
  ])("%s", (_, packId, zone, device, at, shown) => {
    process.env.TZ = device;
    const company = packId ? { packId } : null;
    const clock = bookClock(company, zone);
    expect(`${clock.day(at)} ${clock.time(at)}`).toBe(shown);
    expect(clock.day(at)).toBe(bookToday(company, zone, new Date(at)));
  });

  it("writes a till session's start in Nairobi on a laptop kept in another zone", () => {
    process.env.TZ = "Europe/London";
    expect(bookClock({ packId: "ke" }, null).moment("2026-05-29T07:11:00Z")).toBe("29 May 2026, 10:11");
  });

  it("keeps the text of an instant it cannot read", () => {
    const clock = bookClock({ packId: "ke" }, null);
    expect([clock.day("2026-03-3x"), clock.time("2026-03-3x"), clock.moment("2026-03-3x")]).toEqual(["2026-03-3x", "", "2026-03-3x"]);
  });

  it.each([-720, -180, 0, 60, 345, 840])("finds an offset of %i minutes from the days alone", (offset) => {
    const dayAt = (ms: number) => new Date(ms + offset * 60_000).toISOString().slice(0, 10);
    expect(offsetFromDays(dayAt, new Date("2026-05-20T09:00:00Z"))).toBe(offset);
  });
});
