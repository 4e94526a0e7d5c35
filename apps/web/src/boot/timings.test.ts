// The boot's timed loads: one started ahead by the entry module is not run twice.
import { startTimed, timed } from "@/boot/timings";

describe("timed loads", () => {
  it("hands a load started ahead to the boot's first call, and loads again after it", async () => {
    let answer: (value: string) => void = () => {};
    const load = vi.fn(() => new Promise<string>((resolve) => (answer = resolve)));
    startTimed("keychainMs", load);
    const waited = timed("keychainMs", load);
    answer("device");
    await expect(waited).resolves.toBe("device");
    expect(load).toHaveBeenCalledOnce();

    const again = timed("keychainMs", load);
    answer("device");
    await again;
    expect(load).toHaveBeenCalledTimes(2);
  });

  it("keeps a failed load started ahead for the boot to report", async () => {
    const load = vi.fn(() => Promise.reject(new Error("locked")));
    startTimed("keychainMs", load);
    await expect(timed("keychainMs", load)).rejects.toThrow("locked");
    expect(load).toHaveBeenCalledOnce();
  });

  it("times another load as its own", async () => {
    startTimed("engineMs", () => new Promise(() => {}));
    await expect(timed("engineMs", async () => "core")).resolves.toBe("core");
  });
});
