// One window asking another to give up a business's books, over a broadcast
// channel per business: the holder closes its books and answers "released", or
// "busy" when they would not close, or names its unsaved forms ("unsaved") so
// the asker can say what would be lost before asking again with `force`; an
// asker that hears nothing gives up.

export type HandoffMessage =
  | { type: "release-request"; id: string; force?: boolean }
  | { type: "released" | "busy"; id: string }
  | { type: "unsaved"; id: string; forms: string[] };
export type ReleaseAnswer = "released" | "busy" | "no-answer" | { unsaved: string[] };

export const RELEASE_WAIT_MS = 6_000;

export function handoffChannelName(businessId: string): string {
  return `tavoro-tabs:${businessId}`;
}

function readMessage(data: unknown): HandoffMessage | null {
  if (typeof data !== "object" || data === null) return null;
  const { type, id, force, forms } = data as Record<string, unknown>;
  if (typeof id !== "string") return null;
  if (type === "release-request") return { type, id, force: force === true };
  if (type === "released" || type === "busy") return { type, id };
  if (type === "unsaved" && Array.isArray(forms) && forms.every((form) => typeof form === "string")) return { type, id, forms };
  return null;
}

type ChannelFactory = (name: string) => BroadcastChannel;

function browserChannel(): ChannelFactory | null {
  return typeof BroadcastChannel === "undefined" ? null : (name) => new BroadcastChannel(name);
}

export interface ReleaseListener {
  businessId: string;
  /** Whether this window's books are open and ready (only then may it hand them over). */
  isReady: () => boolean;
  /** Closes the books; false when they did not close within their time-out. */
  closeBooks: () => Promise<boolean>;
  /** The books went to another window: show the moved screen. */
  onReleased: () => void;
  /** The names of the forms open here with changes not yet saved. */
  unsavedForms?: () => string[];
  channel?: ChannelFactory;
}

/** Answers other windows' requests for this window's books; returns the stop. */
export function listenForRelease(options: ReleaseListener): () => void {
  const open = options.channel ?? browserChannel();
  if (open === null) return () => {};
  const channel = open(handoffChannelName(options.businessId));
  let released = false;
  let closing: Promise<boolean> | null = null;

  channel.onmessage = (event: MessageEvent) => {
    const message = readMessage(event.data);
    if (message === null || message.type !== "release-request") return;
    if (released || !options.isReady()) return;
    const unsaved = options.unsavedForms?.() ?? [];
    if (unsaved.length > 0 && !message.force) {
      channel.postMessage({ type: "unsaved", id: message.id, forms: unsaved } satisfies HandoffMessage);
      return;
    }
    // Two askers at once share one close.
    closing ??= options.closeBooks().catch(() => false);
    void closing.then((closed) => {
      closing = null;
      if (closed && !released) {
        released = true;
        options.onReleased();
      }
      channel.postMessage({ type: closed ? "released" : "busy", id: message.id } satisfies HandoffMessage);
    });
  };
  return () => channel.close();
}

export interface ReleaseRequest {
  /** Take the books though the other window has unsaved forms (the user was told). */
  force?: boolean;
  channel?: ChannelFactory | null;
  waitMs?: number;
  newId?: () => string;
}

/** Asks the window that holds the business's books to give them up. */
export function askRelease(businessId: string, options: ReleaseRequest = {}): Promise<ReleaseAnswer> {
  const open = options.channel === undefined ? browserChannel() : options.channel;
  if (open === null) return Promise.resolve("no-answer");
  const channel = open(handoffChannelName(businessId));
  const id = (options.newId ?? (() => crypto.randomUUID()))();
  return new Promise<ReleaseAnswer>((resolve) => {
    const finish = (answer: ReleaseAnswer) => {
      clearTimeout(timer);
      channel.close();
      resolve(answer);
    };
    const timer = setTimeout(() => finish("no-answer"), options.waitMs ?? RELEASE_WAIT_MS);
    channel.onmessage = (event: MessageEvent) => {
      const message = readMessage(event.data);
      if (message === null || message.id !== id || message.type === "release-request") return;
      finish(message.type === "unsaved" ? { unsaved: message.forms } : message.type);
    };
    channel.postMessage({ type: "release-request", id, force: options.force === true } satisfies HandoffMessage);
  });
}
