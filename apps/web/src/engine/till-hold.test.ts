// A write the till holds back goes on after the prompt switched someone in, and only then.
import { DbError } from "@/base/db-error";
import { setTillHoldHandler, throughTillHold, TILL_HOLD_CANCELLED, type TillHeldCode } from "./till-hold";

const NEEDS_MANAGER = new DbError("A manager's PIN is needed for this.", "MANAGER_PIN_REQUIRED");
const LOCKED = new DbError("Enter your PIN to use the till.", "TILL_LOCKED");

afterEach(() => setTillHoldHandler(null));

describe("a write held back by the till", () => {
  it.each([
    ["a setting saved past a cashier", "etimsSaveItems", NEEDS_MANAGER, ["MANAGER_PIN_REQUIRED"]],
    ["a hire at a locked till", "hireEmployee", LOCKED, ["TILL_LOCKED"]],
    ["an entry posted, whose name only begins like the till's", "postEntry", NEEDS_MANAGER, ["MANAGER_PIN_REQUIRED"]],
  ] as const)("%s is asked for once and made again", async (_case, method, failure, asked) => {
    const prompts: TillHeldCode[] = [];
    setTillHoldHandler(async (code) => (prompts.push(code), true));
    const call = vi.fn(async () => "done");
    await expect(throughTillHold(method, call, failure)).resolves.toBe("done");
    expect(prompts).toEqual(asked);
    expect(call).toHaveBeenCalledTimes(1);
  });

  it("asks for a manager after a cashier let a locked till go, and no more than that", async () => {
    const prompts: TillHeldCode[] = [];
    setTillHoldHandler(async (code) => (prompts.push(code), true));
    const call = vi.fn(async () => Promise.reject(NEEDS_MANAGER));
    await expect(throughTillHold("postEntry", call, LOCKED)).rejects.toBe(NEEDS_MANAGER);
    expect(prompts).toEqual(["TILL_LOCKED", "MANAGER_PIN_REQUIRED"]);
    expect(call).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["the till's own call, which asks for its manager itself", "posCheckout", NEEDS_MANAGER, true],
    ["the PIN list's save", "saveStaffPin", NEEDS_MANAGER, true],
    ["a setting the page writes in the background", "setMeta", NEEDS_MANAGER, true],
    ["a refusal that is not the till's", "postEntry", new DbError("No.", "NO_PERMISSION"), true],
    ["any write while no prompt is mounted", "postEntry", NEEDS_MANAGER, false],
  ] as const)("leaves %s as the engine answered", async (_case, method, failure, mounted) => {
    const handler = vi.fn(async () => true);
    if (mounted) setTillHoldHandler(handler);
    const call = vi.fn(async () => "done");
    await expect(throughTillHold(method, call, failure)).rejects.toBe(failure);
    expect(handler).not.toHaveBeenCalled();
    expect(call).not.toHaveBeenCalled();
  });

  it("asks nothing for a write made when nobody has just pressed or typed anything", async () => {
    const handler = vi.fn(async () => true);
    setTillHoldHandler(handler);
    vi.stubGlobal("navigator", { ...navigator, userActivation: { isActive: false } });
    try {
      await expect(throughTillHold("hireEmployee", async () => "done", NEEDS_MANAGER)).rejects.toBe(NEEDS_MANAGER);
    } finally {
      vi.unstubAllGlobals();
    }
    expect(handler).not.toHaveBeenCalled();
  });

  it("ends as cancelled, which no toast repeats, when the prompt is dismissed; an unreadable till leaves the refusal", async () => {
    const call = vi.fn(async () => "done");
    setTillHoldHandler(async () => false);
    await expect(throughTillHold("hireEmployee", call, NEEDS_MANAGER)).rejects.toMatchObject({ code: "CANCELLED", message: TILL_HOLD_CANCELLED });
    setTillHoldHandler(async () => Promise.reject(new Error("unreadable")));
    await expect(throughTillHold("hireEmployee", call, NEEDS_MANAGER)).rejects.toBe(NEEDS_MANAGER);
    expect(call).not.toHaveBeenCalled();
  });
});
