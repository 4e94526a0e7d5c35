// The entry module: first paint before the main module, and its two failure paths.
import { ENTRY_FAILURE_TEXT, runEntry } from "@/startup";

const calls: string[] = [];
let screensFailedAnswer: unknown = false;

vi.mock("@/host/desktop", () => ({
  invoke: vi.fn(async (command: string) => {
    calls.push(command);
    if (command === "screens_failed") {
      if (screensFailedAnswer instanceof Error) throw screensFailedAnswer;
      return screensFailedAnswer;
    }
    return null;
  }),
}));

beforeEach(() => {
  calls.length = 0;
  document.body.innerHTML = '<div id="root"><p id="boot-text">Opening your books…</p></div>';
});

describe("entry module", () => {
  it("reports the first paint and starts the boot's first loads before it asks for the main module", async () => {
    const loadMain = vi.fn(async () => {
      calls.push("main");
      expect(performance.getEntriesByName("tavoro:main-import")).not.toHaveLength(0);
    });
    await runEntry({ loadMain, reload: vi.fn(), startEarly: () => calls.push("early") });
    expect(calls).toEqual(["first_paint", "early", "main"]);
    expect(performance.getEntriesByName("tavoro:entry")).not.toHaveLength(0);
  });

  it("waits for the boot page to be parsed before it reports the paint or loads the main module", async () => {
    const parsing = vi.spyOn(document, "readyState", "get").mockReturnValue("loading");
    const loadMain = vi.fn(async () => void calls.push("main"));
    const entry = runEntry({ loadMain, reload: vi.fn(), startEarly: () => calls.push("early") });
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(calls).toEqual([]);
    parsing.mockRestore();
    document.dispatchEvent(new Event("DOMContentLoaded"));
    await entry;
    expect(calls).toEqual(["first_paint", "early", "main"]);
  });

  it("reloads exactly once when the shell rolled the bundle back", async () => {
    screensFailedAnswer = true;
    const reload = vi.fn();
    await runEntry({ loadMain: () => Promise.reject(new Error("module script failed")), reload, startEarly: vi.fn() });
    expect(reload).toHaveBeenCalledTimes(1);
    expect(calls).toEqual(["first_paint", "screens_failed"]);
    expect(document.getElementById("boot-text")?.textContent).toBe("Opening your books…");
  });

  it.each([false, new Error("no shell")])(
    "leaves the failure text on the splash when the shell answers %s",
    async (answer) => {
      screensFailedAnswer = answer;
      const reload = vi.fn();
      await runEntry({ loadMain: () => Promise.reject(new Error("boom")), reload, startEarly: vi.fn() });
      expect(reload).not.toHaveBeenCalled();
      expect(document.getElementById("boot-text")?.textContent).toBe(ENTRY_FAILURE_TEXT);
    },
  );
});
