// The page's side of a book kept in this browser: the business's engine worker,
// started under the name its book layout gives, ended when the books close.
import { type BooksLayout, helperRequest } from "@/wasm/helpers";

/** The message side of the worker, as the engine client talks to it. */
export interface WorkerTarget {
  postMessage(message: unknown): void;
  addEventListener(type: "message" | "error" | "messageerror", listener: (event: Event) => void): void;
}

export interface BookWorker extends WorkerTarget {
  terminate(): void;
}

let persistAsked = false;

// The browser may clear unpersisted storage under pressure; its answer changes nothing here.
function askPersistentStorage(): void {
  if (persistAsked) return;
  persistAsked = true;
  try {
    const storage = typeof navigator === "undefined" ? undefined : navigator.storage;
    void storage?.persist?.().catch(() => false);
  } catch {
    // Not offered: the books stay where they are.
  }
}

function startWorker(name: string): BookWorker {
  return new Worker(new URL("./engine-worker.ts", import.meta.url), { type: "module", name });
}

/** Starts the engine worker of a business's book in this browser. */
export function startBookWorker(businessId: string, start: (name: string) => BookWorker = startWorker): BookWorker {
  const layout = helperRequest<BooksLayout>("booksLayout", [businessId]);
  askPersistentStorage();
  return start(layout.workerName);
}
