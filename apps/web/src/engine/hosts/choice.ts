// Which host holds the open book, decided once per page: cloud books go to the
// books server, device books to the desktop shell, and device books in a plain
// browser to the engine worker.
import type { BusinessRecord } from "@/device/businesses";
import { isDesktopHost } from "@/host/desktop";
import { startBookWorker, type WorkerTarget } from "./browser/browser-host";
import { openAssistantTransport, openCloudBook } from "./cloud-book";
import { nativeDatabaseRequest } from "./native-host";
import type { RemoteTransport } from "./remote-transport";

export type Transport = ((method: string, args: unknown[]) => Promise<unknown>) & {
  readonly managesOrdering?: boolean;
};

export interface EngineHost {
  readonly kind: "native" | "cloud" | "browser";
  readonly businessId: string;
  /** Sends one engine request (method name and arguments) to the book, or the worker that serves it. */
  readonly transport: Transport | WorkerTarget;
  /** Cloud books: settles when every sent request has settled. Others drain through the queue. */
  readonly drain?: () => Promise<void>;
  readonly stop?: () => void;
  /** Cloud books: the assistant's own transport, opened on first use. */
  readonly openAssistant?: () => RemoteTransport;
}

function browserHost(businessId: string): EngineHost {
  const worker = startBookWorker(businessId);
  return { kind: "browser", businessId, transport: worker, stop: () => worker.terminate() };
}

export function chooseHost(business: BusinessRecord): EngineHost {
  if (business.mode === "cloud") {
    const book = openCloudBook(business);
    return {
      kind: "cloud",
      businessId: business.id,
      transport: book.transport,
      drain: book.transport.drain,
      stop: book.stop,
      openAssistant: () => openAssistantTransport(business),
    };
  }
  if (!isDesktopHost()) return browserHost(business.id);
  return {
    kind: "native",
    businessId: business.id,
    transport: (method, args) => nativeDatabaseRequest(business.id, method, args),
  };
}
