import { askRelease, handoffChannelName, listenForRelease } from "./handoff";

// Broadcast channels of one page that reach each other, as windows' channels do.
function channelBus() {
  const members = new Set<FakeChannel>();
  class FakeChannel {
    onmessage: ((event: MessageEvent) => void) | null = null;
    constructor(readonly name: string) {
      members.add(this);
    }
    postMessage(data: unknown) {
      for (const other of members) {
        if (other === this || other.name !== this.name) continue;
        queueMicrotask(() => other.onmessage?.(new MessageEvent("message", { data })));
      }
    }
    close() {
      members.delete(this);
    }
  }
  return (name: string) => new FakeChannel(name) as unknown as BroadcastChannel;
}

describe("handing the books to another window", () => {
  it("closes the books, shows the moved screen and answers released, once", async () => {
    const channel = channelBus();
    const onReleased = vi.fn();
    const closeBooks = vi.fn(async () => true);
    listenForRelease({ businessId: "shop0001", isReady: () => true, closeBooks, onReleased, channel });
    expect(await askRelease("shop0001", { channel })).toBe("released");
    expect(onReleased).toHaveBeenCalledTimes(1);
    expect(await askRelease("shop0001", { channel, waitMs: 50 })).toBe("no-answer");
    expect(closeBooks).toHaveBeenCalledTimes(1);
  });

  it("names the forms not saved yet and keeps the books, until asked again to take them anyway", async () => {
    const channel = channelBus();
    const onReleased = vi.fn();
    const closeBooks = vi.fn(async () => true);
    const unsavedForms = () => ["Record money in"];
    listenForRelease({ businessId: "shop0001", isReady: () => true, closeBooks, onReleased, unsavedForms, channel });
    expect(await askRelease("shop0001", { channel })).toEqual({ unsaved: ["Record money in"] });
    expect(closeBooks).not.toHaveBeenCalled();
    expect(await askRelease("shop0001", { channel, force: true })).toBe("released");
    expect(onReleased).toHaveBeenCalledTimes(1);
  });

  it("answers busy when the books do not close in time", async () => {
    const channel = channelBus();
    const onReleased = vi.fn();
    listenForRelease({ businessId: "shop0001", isReady: () => true, closeBooks: async () => false, onReleased, channel });
    expect(await askRelease("shop0001", { channel })).toBe("busy");
    expect(onReleased).not.toHaveBeenCalled();
  });

  it("hears nothing from another business, a window that is not ready, or no channel at all", async () => {
    const channel = channelBus();
    listenForRelease({ businessId: "shop0002", isReady: () => true, closeBooks: async () => true, onReleased: vi.fn(), channel });
    listenForRelease({ businessId: "shop0001", isReady: () => false, closeBooks: async () => true, onReleased: vi.fn(), channel });
    expect(await askRelease("shop0001", { channel, waitMs: 50 })).toBe("no-answer");
    expect(await askRelease("shop0001", { channel: null })).toBe("no-answer");
    expect(handoffChannelName("shop0001")).toBe("tavoro-tabs:shop0001");
  });

  it("ignores answers meant for another asker", async () => {
    const channel = channelBus();
    const stranger = channel("tavoro-tabs:shop0001");
    stranger.onmessage = (event) => {
      if (event.data.type === "release-request") stranger.postMessage({ type: "released", id: "someone-else" });
    };
    expect(await askRelease("shop0001", { channel, waitMs: 50, newId: () => "mine" })).toBe("no-answer");
  });
});
