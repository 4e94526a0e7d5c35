import { createBusinessActions, type BusinessActionDeps } from "./business-actions";
import { BUSINESSES_KEY, LAST_BUSINESS_KEY, createBusinessStore, type BusinessRecord } from "./businesses";

vi.mock("@/wasm/helpers", async () => ({ helperRequest: (await import("./testing/fake-helpers")).fakeHelperRequest }));
vi.mock("@/notify/notify", () => ({ reportError: vi.fn() }));

function record(id: string, fields: Partial<BusinessRecord> = {}): BusinessRecord {
  return { id, mode: "device", name: "", packId: null, createdAt: "2024-01-01", openedAt: "", lastBackupAt: null, ...fields };
}

function setUp(records: BusinessRecord[], activeId: string, overrides: Partial<BusinessActionDeps> = {}) {
  localStorage.clear();
  sessionStorage.clear();
  localStorage.setItem(BUSINESSES_KEY, JSON.stringify(records));
  const store = createBusinessStore();
  const deps = {
    store,
    activeId: () => activeId,
    closeBooks: vi.fn(async () => true),
    renameOpenBook: vi.fn(async () => {}),
    deleteData: vi.fn(async () => {}),
    restart: vi.fn(),
    ...overrides,
  };
  return { store, deps, actions: createBusinessActions(deps) };
}

const OPEN = record("open0001", { packId: "ke", name: "Open", openedAt: "2024-06-01" });
const OTHER = record("other001", { packId: "ke", name: "Other", openedAt: "2024-02-01" });
const UNFINISHED = record("unfin001", { openedAt: "2024-05-01" });

describe("switching", () => {
  it("does nothing for the open business, and refuses one no longer on the device", async () => {
    const { deps, actions } = setUp([OPEN], OPEN.id);
    await actions.switchTo(OPEN.id);
    await expect(actions.switchTo("gone0001")).rejects.toThrow("That business is no longer on this device.");
    expect(deps.closeBooks).not.toHaveBeenCalled();
    expect(deps.restart).not.toHaveBeenCalled();
  });

  it("closes the books, selects and restarts with the search", async () => {
    const { deps, actions } = setUp([OPEN, OTHER], OPEN.id);
    await actions.switchTo(OTHER.id, "?add=true");
    expect(localStorage.getItem(LAST_BUSINESS_KEY)).toBe(OTHER.id);
    expect(deps.restart).toHaveBeenCalledWith("?add=true");
  });

  it("stays put when the books would not close", async () => {
    const { deps, actions } = setUp([OPEN, OTHER], OPEN.id, { closeBooks: vi.fn(async () => false) });
    await expect(actions.switchTo(OTHER.id)).rejects.toMatchObject({
      message: "Your books are busy saving. Try again in a moment.",
      code: "BOOKS_BUSY",
    });
    expect(deps.restart).not.toHaveBeenCalled();
    expect(localStorage.getItem(LAST_BUSINESS_KEY)).toBeNull();
  });

  it("takes back a new business when switching to it fails", async () => {
    const { store, deps, actions } = setUp([OPEN], OPEN.id, { closeBooks: vi.fn(async () => false) });
    await expect(actions.add()).rejects.toMatchObject({ code: "BOOKS_BUSY" });
    expect(store.list().map((business) => business.id)).toEqual([OPEN.id]);
    expect(deps.deleteData).toHaveBeenCalledWith(expect.stringMatching(/^[a-z2-7]{16}$/), false);
  });
});

describe("renaming", () => {
  it.each(["A", "  B  ", "   "])("refuses %j", async (name) => {
    const { actions } = setUp([OPEN, OTHER], OPEN.id);
    await expect(actions.rename(OTHER.id, name)).rejects.toThrow("Enter the business name.");
  });

  it("marks another business to take the cleaned name at its next open", async () => {
    const { store, deps, actions } = setUp([OPEN, OTHER], OPEN.id);
    await actions.rename(OTHER.id, "  Mama   Mboga \t Stores ");
    expect(store.get(OTHER.id)).toMatchObject({ name: "Mama Mboga Stores", renamed: true });
    expect(deps.renameOpenBook).not.toHaveBeenCalled();
  });

  it("renames the open business in its book first", async () => {
    const { store, deps, actions } = setUp([OPEN], OPEN.id);
    await actions.rename(OPEN.id, "New  Name");
    expect(deps.renameOpenBook).toHaveBeenCalledWith("New Name");
    expect(store.get(OPEN.id)).toMatchObject({ name: "New Name" });
    expect(store.get(OPEN.id)!.renamed).toBeUndefined();
  });
});

describe("removing", () => {
  it("deletes another business's data without waiting and keeps the page", async () => {
    const { store, deps, actions } = setUp([OPEN, OTHER], OPEN.id);
    await actions.remove(OTHER.id);
    expect(deps.deleteData).toHaveBeenCalledWith(OTHER.id, false);
    expect(store.get(OTHER.id)).toBeNull();
    expect(deps.restart).not.toHaveBeenCalled();
  });

  it("keeps the record when another window holds that business", async () => {
    const deleteData = vi.fn(async () => Promise.reject(new Error("That business is open in another window.")));
    const { store, actions } = setUp([OPEN, OTHER], OPEN.id, { deleteData });
    await expect(actions.remove(OTHER.id)).rejects.toThrow("another window");
    expect(store.get(OTHER.id)).not.toBeNull();
  });

  it("removes the open business and opens a set-up one before an unfinished one", async () => {
    const { store, deps, actions } = setUp([OPEN, OTHER, UNFINISHED], OPEN.id);
    await actions.remove(OPEN.id);
    expect(deps.deleteData).toHaveBeenCalledWith(OPEN.id, true);
    expect(localStorage.getItem(LAST_BUSINESS_KEY)).toBe(OTHER.id);
    expect(store.list().map((business) => business.id)).toEqual([OTHER.id, UNFINISHED.id]);
    expect(deps.restart).toHaveBeenCalledTimes(1);
  });

  it("restarts even when deleting the open business's data fails", async () => {
    const deleteData = vi.fn(async () => Promise.reject(new Error("in use")));
    const { deps, actions } = setUp([OPEN, OTHER], OPEN.id, { deleteData });
    await expect(actions.remove(OPEN.id)).rejects.toThrow("in use");
    expect(deps.restart).toHaveBeenCalledTimes(1);
  });

  it("discards an unfinished open business only when others exist", async () => {
    const alone = setUp([UNFINISHED], UNFINISHED.id);
    expect(await alone.actions.discardUnfinished()).toBe(false);
    const withOthers = setUp([UNFINISHED, OTHER], UNFINISHED.id);
    expect(await withOthers.actions.discardUnfinished()).toBe(true);
    expect(withOthers.store.list().map((business) => business.id)).toEqual([OTHER.id]);
    const setUpOne = setUp([OPEN, OTHER], OPEN.id);
    expect(await setUpOne.actions.discardUnfinished()).toBe(false);
  });

  it("opens another instead of an unfinished business, dropping the unfinished one whatever its data does", async () => {
    const deleteData = vi.fn(async () => Promise.reject(new Error("locked")));
    const { store, deps, actions } = setUp([UNFINISHED, OTHER], UNFINISHED.id, { deleteData });
    await actions.openInstead(OTHER.id, "?from=setup");
    expect(store.list().map((business) => business.id)).toEqual([OTHER.id]);
    expect(localStorage.getItem(LAST_BUSINESS_KEY)).toBe(OTHER.id);
    expect(deps.restart).toHaveBeenCalledWith("?from=setup");
  });
});
