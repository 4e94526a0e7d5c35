import { describe, expect, it, vi } from "vitest";
import { OFF_STATUS, createStatusStore } from "./sync-status";

describe("the sharing status", () => {
  it("tells its subscribers only of changes that change a field", () => {
    const store = createStatusStore();
    const heard = vi.fn();
    const stop = store.subscribe(heard);
    store.set({ phase: "off", pending: 0 });
    expect(heard).not.toHaveBeenCalled();
    store.set({ phase: "syncing", pending: 2 });
    store.set({ pending: 2 });
    expect(heard).toHaveBeenCalledTimes(1);
    expect(store.get()).toEqual({ ...OFF_STATUS, phase: "syncing", pending: 2 });
    stop();
    store.set({ pending: 0 });
    expect(heard).toHaveBeenCalledTimes(1);
  });
});
