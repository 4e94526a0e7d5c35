import {
  BUSINESSES_KEY,
  LAST_BUSINESS_KEY,
  SESSION_BUSINESS_KEY,
  createBusinessStore,
  type BusinessRecord,
} from "./businesses";

vi.mock("@/wasm/helpers", async () => ({ helperRequest: (await import("./testing/fake-helpers")).fakeHelperRequest }));
vi.mock("@/notify/notify", () => ({ reportError: vi.fn() }));

let clock = 0;
const now = () => new Date(Date.UTC(2025, 0, 1) + clock++ * 1000).toISOString();

function stored(records: unknown): void {
  localStorage.setItem(BUSINESSES_KEY, typeof records === "string" ? records : JSON.stringify(records));
}

function record(id: string, fields: Partial<BusinessRecord> = {}): BusinessRecord {
  return {
    id,
    mode: "device",
    name: "",
    packId: null,
    createdAt: "2024-01-01T00:00:00.000Z",
    openedAt: "",
    lastBackupAt: null,
    ...fields,
  };
}

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  clock = 0;
});

describe("reading the stored list", () => {
  it.each([
    ["text that is not JSON", "{oops"],
    ["an object", '{"id":"shop0001"}'],
    ["a number", "42"],
  ])("gives an empty list for %s", (_case, text) => {
    stored(text);
    expect(createBusinessStore(now).list()).toEqual([]);
  });

  it("skips damaged records, keeps the first of a repeated id and sorts by creation", () => {
    stored([
      record("second01", { createdAt: "2024-02-01", name: "Second" }),
      null,
      "shop",
      { id: "BAD ID", name: "x" },
      { name: "no id" },
      record("first001", { createdAt: "2024-01-01", name: "First", mode: "weird" as "device" }),
      record("second01", { createdAt: "2023-01-01", name: "Impostor" }),
      { id: "cloud001", mode: "cloud", bookId: "book0001", packId: 7, noAccess: "yes", createdAt: "2024-03-01" },
    ]);
    const list = createBusinessStore(now).list();
    expect(list.map((business) => [business.id, business.name, business.mode])).toEqual([
      ["first001", "First", "device"],
      ["second01", "Second", "device"],
      ["cloud001", "", "cloud"],
    ]);
    expect(list[2]).toMatchObject({ packId: null, bookId: "book0001", openedAt: "", lastBackupAt: null });
    expect(list[2]!.noAccess).toBeUndefined();
  });
});

describe("the business a window opens", () => {
  it("is a new device business, saved and selected, when the list is empty", () => {
    const store = createBusinessStore(now);
    const current = store.resolveCurrent();
    expect(current).toMatchObject({ mode: "device", name: "", packId: null });
    expect(current.id).toMatch(/^[a-z2-7]{16}$/);
    expect(store.list().map((business) => business.id)).toEqual([current.id]);
    expect(localStorage.getItem(LAST_BUSINESS_KEY)).toBe(current.id);
    expect(sessionStorage.getItem(SESSION_BUSINESS_KEY)).toBe(current.id);
  });

  it("is this window's own, else the last opened anywhere, else the most recently opened", () => {
    stored([
      record("aaaa0001", { openedAt: "2024-05-01" }),
      record("bbbb0001", { openedAt: "2024-06-01" }),
      record("cccc0001", { openedAt: "2024-04-01" }),
    ]);
    const store = createBusinessStore(now);
    expect(store.resolveCurrent().id).toBe("bbbb0001");
    localStorage.setItem(LAST_BUSINESS_KEY, "cccc0001");
    sessionStorage.clear();
    expect(store.resolveCurrent().id).toBe("cccc0001");
    sessionStorage.setItem(SESSION_BUSINESS_KEY, "aaaa0001");
    expect(store.resolveCurrent().id).toBe("aaaa0001");
    sessionStorage.setItem(SESSION_BUSINESS_KEY, "gone0001");
    expect(store.resolveCurrent().id).toBe("cccc0001");
    expect(sessionStorage.getItem(SESSION_BUSINESS_KEY)).toBe("cccc0001");
  });
});

describe("changing the list", () => {
  it("refuses to select a business that is not on the device", () => {
    expect(() => createBusinessStore(now).select("none0001")).toThrow("That business is not on this device");
  });

  it("picks a set-up business before an unfinished one after a removal, and clears keys naming the removed one", () => {
    stored([
      record("open0001", { packId: "ke", openedAt: "2024-06-01" }),
      record("setup001", { packId: "ke", openedAt: "2024-01-01" }),
      record("unfin001", { openedAt: "2024-05-01" }),
    ]);
    localStorage.setItem(LAST_BUSINESS_KEY, "open0001");
    sessionStorage.setItem(SESSION_BUSINESS_KEY, "open0001");
    const store = createBusinessStore(now);
    expect(store.remove("open0001")?.id).toBe("setup001");
    expect(localStorage.getItem(LAST_BUSINESS_KEY)).toBeNull();
    expect(sessionStorage.getItem(SESSION_BUSINESS_KEY)).toBeNull();
    expect(store.remove("setup001")?.id).toBe("unfin001");
    expect(store.remove("unfin001")).toBeNull();
  });

  it("registers a cloud book once per book id, keeping its local id and clearing lost access", () => {
    const store = createBusinessStore(now);
    const first = store.registerCloud({ bookId: "book0001", serverUrl: "https://books.example", name: "Duka" });
    store.update(first.id, { noAccess: true });
    const again = store.registerCloud({ bookId: "book0001", serverUrl: "https://books2.example" });
    expect(again.id).toBe(first.id);
    expect(store.list()).toHaveLength(1);
    expect(store.get(first.id)).toMatchObject({ mode: "cloud", serverUrl: "https://books2.example", name: "Duka" });
    expect(store.get(first.id)!.noAccess).toBeUndefined();
  });

  it.each([
    [{ bookId: "../etc", serverUrl: "https://books.example" }, "Choose a valid cloud book."],
    [{ bookId: "book0001", serverUrl: "http://books.example" }, "Choose a secure books server."],
    [{ bookId: "book0001", serverUrl: "https://u:p@books.example" }, "Choose a secure books server."],
    [{ bookId: "book0001", serverUrl: "https://books.example/?x" }, "Choose a secure books server."],
  ])("refuses the cloud registration %j", (registration, message) => {
    expect(() => createBusinessStore(now).registerCloud(registration)).toThrow(message);
  });

  it("accepts a loopback books server for development", () => {
    const business = createBusinessStore(now).registerCloud({ bookId: "book0001", serverUrl: "http://127.0.0.1:8787" });
    expect(business.serverUrl).toBe("http://127.0.0.1:8787");
  });

  it("adopts valid book folders not yet listed", () => {
    stored([record("known001")]);
    const store = createBusinessStore(now);
    expect(store.adopt(["known001", "found001", "Not-An-Id", "found002"])).toBe(2);
    expect(store.get("found001")).toMatchObject({ mode: "device", openedAt: "", packId: null });
  });

  it("writes a pending rename into the book at its next open, otherwise takes the book's facts", () => {
    stored([record("shop0001", { name: "Amani Traders", renamed: true })]);
    const store = createBusinessStore(now);
    expect(store.sync("shop0001", { name: "Amani", packId: "ke", lastBackupAt: "2025-01-01" })).toBe("Amani Traders");
    expect(store.get("shop0001")).toMatchObject({ name: "Amani Traders", packId: "ke", lastBackupAt: "2025-01-01", renamed: true });
    expect(store.sync("shop0001", { name: "Amani Traders", packId: "ke" })).toBeNull();
    expect(store.get("shop0001")!.renamed).toBeUndefined();
    expect(store.sync("shop0001", { name: "Renamed elsewhere", packId: "ke" })).toBeNull();
    expect(store.get("shop0001")).toMatchObject({ name: "Renamed elsewhere", lastBackupAt: "2025-01-01" });
  });

  it("tells subscribers about its own writes and other windows' changes", () => {
    const store = createBusinessStore(now);
    const listener = vi.fn();
    const stop = store.subscribe(listener);
    store.create();
    window.dispatchEvent(new StorageEvent("storage", { key: BUSINESSES_KEY }));
    window.dispatchEvent(new StorageEvent("storage", { key: "tavoro-theme" }));
    window.dispatchEvent(new StorageEvent("storage", { key: null }));
    expect(listener).toHaveBeenCalledTimes(3);
    stop();
    store.create();
    expect(listener).toHaveBeenCalledTimes(3);
  });
});
