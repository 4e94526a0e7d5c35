// The page's side of a book kept in this browser: the business's engine worker,
// started under the name its book layout gives, ended when the books close.
import { askToKeepBooks } from "@/device/storage";
import { type BooksLayout, helperRequest } from "@/wasm/helpers";

/** The message side of the worker, as the engine client talks to it. */
export interface WorkerTarget {
  postMessage(message: unknown): void;
  addEventListener(type: "message" | "error" | "messageerror", listener: (event: Event) => void): void;
}

export interface BookWorker extends WorkerTarget {
  terminate(): void;
}

function startWorker(name: string): BookWorker {
  return new Worker(new URL("./engine-worker.ts", import.meta.url), { type: "module", name });
}

/** Starts the engine worker of a business's book in this browser. */
export function startBookWorker(businessId: string, start: (name: string) => BookWorker = startWorker): BookWorker {
  const layout = helperRequest<BooksLayout>("booksLayout", [businessId]);
  // The browser may clear unpersisted storage under pressure: the backup
  // reminder reads the answer and says so.
  void askToKeepBooks();
  return start(layout.workerName);
}
