// The browser engine worker's entry: one dedicated worker per open business,
// named by the business's book layout. It joins the browser's pieces (locks,
// caches, the private file system, the compiled engine) to the worker's work.
import { engineModuleUrl } from "@/wasm/asset-urls";
import { type BooksLayout, helperRequest, loadHelpers } from "@/wasm/helpers";
import { browserStorage, openBookFiles, storageKindOf } from "./book-files";
import { startBook } from "./book-module";
import { startBooksWorker, takeLockWhileAlive, type WorkerBusiness } from "./books-worker";
import { bookSealingKey } from "./device-key";
import { compileWasm, loadEngineModule } from "./engine-load";

interface WorkerScope {
  readonly name: string;
  readonly location: { readonly origin: string };
  postMessage(message: unknown, transfer: Transferable[]): void;
  addEventListener(type: "message", listener: (event: MessageEvent) => void): void;
}

const scope = globalThis as unknown as WorkerScope;

// The engine loads while the business is found and its lock taken.
const engine = loadEngineModule({
  assetUrl: engineModuleUrl,
  origin: scope.location.origin,
  caches: typeof caches === "undefined" ? null : caches,
  fetch: (input, init) => fetch(input, init),
  compile: compileWasm,
}).then((module) => (files: Parameters<typeof startBook>[1]) => startBook(module, files));

// The name's rule is the helpers module's, the same one that named the worker.
async function findBusiness(workerName: string): Promise<WorkerBusiness | null> {
  await loadHelpers();
  const businessId = helperRequest<string | null>("businessIdFromWorkerName", [workerName]);
  if (!businessId) return null;
  const layout = helperRequest<BooksLayout>("booksLayout", [businessId]);
  return { businessId, folder: layout.folder, lockName: layout.lockName };
}

const storage = browserStorage();
const worker = startBooksWorker({
  workerName: scope.name,
  findBusiness,
  takeLock: (name) => takeLockWhileAlive(typeof navigator !== "undefined" ? (navigator.locks ?? null) : null, name),
  engine,
  openFiles: (folder) => openBookFiles(folder, storage),
  deviceKey: (businessId) => bookSealingKey(businessId),
  storage: storageKindOf(storage),
  post: (message, transfer) => scope.postMessage(message, transfer),
});

scope.addEventListener("message", (event) => worker.receive(event.data));
