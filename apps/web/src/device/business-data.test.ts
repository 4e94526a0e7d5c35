import { invoke, isDesktopHost } from "@/host/desktop";
import { assistantDatabaseName, booksOnDevice, deleteBusinessData, deleteDeviceBusiness, type BusinessDataDeps } from "./business-data";
import { scopedKey } from "./storage";

vi.mock("@/wasm/helpers", async () => ({ helperRequest: (await import("./testing/fake-helpers")).fakeHelperRequest }));
vi.mock("@/notify/notify", () => ({ reportError: vi.fn() }));
vi.mock("@/host/desktop", () => ({ isDesktopHost: vi.fn(() => false), invoke: vi.fn(async () => null) }));

function named(name: string): Error {
  return Object.assign(new Error(name), { name });
}

// A private file system holding "tavoro-books" with the given folders; removals
// fail with the queued errors first.
function fileSystem(folders: string[], failures: Error[] = []) {
  const present = new Set(folders);
  const books = {
    removeEntry: vi.fn(async (name: string) => {
      const failure = failures.shift();
      if (failure) throw failure;
      if (!present.delete(name)) throw named("NotFoundError");
    }),
    async *entries() {
      for (const name of present) yield [name, { kind: "directory" }] as [string, { kind: string }];
      yield ["notes.txt", { kind: "file" }] as [string, { kind: string }];
    },
    getDirectoryHandle: vi.fn(),
  };
  const root = {
    getDirectoryHandle: vi.fn(async (name: string) => {
      if (name !== "tavoro-books") throw named("NotFoundError");
      return books;
    }),
    removeEntry: vi.fn(),
    entries: books.entries,
  };
  return { present, books, root };
}

// Web Locks with the given names already held elsewhere.
function locks(held: string[] = []) {
  return {
    request: vi.fn(async (name: string, options: LockOptions, work: (lock: Lock | null) => Promise<void>) => {
      if (!held.includes(name)) return work({ name, mode: "exclusive" } as Lock);
      if (options.ifAvailable) return work(null);
      throw named("TimeoutError");
    }),
  } as unknown as LockManager;
}

function deps(files: ReturnType<typeof fileSystem>, lockManager: LockManager | null = locks()): BusinessDataDeps & {
  sleep: ReturnType<typeof vi.fn>;
  deleteDatabase: ReturnType<typeof vi.fn>;
} {
  return {
    privateRoot: async () => files.root as never,
    locks: () => lockManager,
    deleteDatabase: vi.fn(async () => {}),
    sleep: vi.fn(async () => {}),
  };
}

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

describe("deleting a business's browser data", () => {
  it("removes its folder, assistant database and keys under its lock", async () => {
    const files = fileSystem(["shop0001", "shop0002"]);
    const d = deps(files);
    localStorage.setItem(scopedKey("tavoro.draft", "shop0001"), "x");
    await deleteBusinessData("shop0001", false, d);
    expect([...files.present]).toEqual(["shop0002"]);
    expect(files.books.removeEntry).toHaveBeenCalledWith("shop0001", { recursive: true });
    expect(d.deleteDatabase).toHaveBeenCalledWith(assistantDatabaseName("shop0001"));
    expect(localStorage.getItem("tavoro.draft:shop0001")).toBeNull();
    expect(vi.mocked(d.locks()!.request).mock.calls[0]![0]).toBe("tavoro-book-lock:shop0001");
  });

  it.each([
    [false, "at once"],
    [true, "after waiting"],
  ])("refuses a business open in another window (wait %s: %s)", async (wait) => {
    const files = fileSystem(["shop0001"]);
    const d = deps(files, locks(["tavoro-book-lock:shop0001"]));
    await expect(deleteBusinessData("shop0001", wait, d)).rejects.toMatchObject({
      message: "That business is open in another window. Close it there first.",
      code: "BUSINESS_IN_USE",
    });
    expect(files.present.has("shop0001")).toBe(true);
  });

  it("retries a folder the file system still holds, waiting longer each time", async () => {
    const files = fileSystem(["shop0001"], [named("NoModificationAllowedError"), named("InvalidStateError")]);
    const d = deps(files);
    await deleteBusinessData("shop0001", true, d);
    expect(d.sleep.mock.calls).toEqual([[150], [300]]);
    expect(files.present.has("shop0001")).toBe(false);
  });

  it("gives up after eight more attempts, and does not retry other failures", async () => {
    const busy = Array.from({ length: 9 }, () => named("InvalidModificationError"));
    const stuck = deps(fileSystem(["shop0001"], busy));
    await expect(deleteBusinessData("shop0001", true, stuck)).rejects.toMatchObject({ name: "InvalidModificationError" });
    expect(stuck.sleep).toHaveBeenCalledTimes(8);
    const denied = deps(fileSystem(["shop0001"], [named("SecurityError")]));
    await expect(deleteBusinessData("shop0001", true, denied)).rejects.toMatchObject({ name: "SecurityError" });
    expect(denied.sleep).not.toHaveBeenCalled();
  });

  it("is done when there is no folder at all", async () => {
    const files = fileSystem([]);
    await deleteBusinessData("shop0001", false, deps(files));
    await deleteBusinessData("shop0001", false, { ...deps(files), privateRoot: async () => null });
  });
});

describe("removing a business from this device", () => {
  const ID = "k7x2m4q9w3e5r6t8";
  const desktop = (on: boolean) => {
    vi.mocked(isDesktopHost).mockReturnValue(on);
    vi.mocked(invoke).mockClear();
  };

  it.each([
    ["in a browser, only the browser side goes", false, [], true, []],
    ["on the desktop, the books holder deletes the book folder after the browser side", true, [], true, [["books_delete", { businessId: ID }]]],
    ["a business open in another window keeps everything", true, ["held"], false, []],
  ])("%s", async (_name, onDesktop, held, removed, commands) => {
    desktop(onDesktop);
    const files = fileSystem([ID]);
    const heldNames = held.length > 0 ? [`tavoro-book-lock:${ID}`] : [];
    const done = deleteDeviceBusiness(ID, false, deps(files, locks(heldNames)));
    if (removed) await done;
    else await expect(done).rejects.toMatchObject({ code: "BUSINESS_IN_USE" });
    expect(files.present.has(ID)).toBe(!removed);
    expect(vi.mocked(invoke).mock.calls).toEqual(commands);
  });
});

describe("booksOnDevice", () => {
  it("lists the book folders named by valid business ids", async () => {
    const files = fileSystem(["shop0001", "Not An Id", "shop0002"]);
    expect(await booksOnDevice(deps(files))).toEqual(["shop0001", "shop0002"]);
    expect(await booksOnDevice({ ...deps(files), privateRoot: async () => Promise.reject(named("SecurityError")) })).toEqual([]);
  });
});
