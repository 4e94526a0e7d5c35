// The book helpers module: business ids and the storage names of a business's
// books, device-local meta keys, and the hybrid logical clock. Loaded once when
// the engine client is first imported; helperRequest is synchronous after that.
import { DbError } from "@/base/db-error";
import { helpersModuleUrl } from "./asset-urls";
import { type CompiledModule, ENGINE_NOT_STARTED, loadOnce, startModule } from "./module-loader";

/** The names a business's books go by on this device (booksLayout). */
export interface BooksLayout {
  businessId: string;
  root: string;
  folder: string;
  workerName: string;
  lockName: string;
}

/** A clock position and its node (parseHlc, the clock's state). */
export interface HlcParts {
  node: string;
  ms: number;
  counter: number;
}

const NODE_ID_BYTES = 8;

let started: CompiledModule | undefined;

const load = loadOnce(async () => {
  started = await startModule(helpersModuleUrl, "helper_request");
});

/** Starts the book helpers module; once per page, and a failed start may be retried. */
export function loadHelpers(): Promise<void> {
  return load();
}

/** One function of the module by name; a failure is thrown as a DbError with the module's message. */
export function helperRequest<T = unknown>(name: string, args: unknown[]): T {
  if (!started) throw new DbError(ENGINE_NOT_STARTED, "ENGINE_NOT_STARTED");
  return started.request(name, args) as T;
}

/** True for a clock stamp text. */
export function isHlc(value: unknown): value is string {
  return typeof value === "string" && helperRequest<HlcParts | null>("parseHlc", [value]) !== null;
}

/** A new node id for this device's clock, from the cryptographic random source. */
export function newNodeId(): string {
  return helperRequest("newNodeId", [Array.from(crypto.getRandomValues(new Uint8Array(NODE_ID_BYTES)))]);
}

/** The hybrid logical clock of one node; its arithmetic is the engine's, its state lives here. */
export class HlcClock {
  private state: HlcParts;

  constructor(
    readonly node: string,
    private readonly now: () => number = () => Date.now(),
  ) {
    this.state = helperRequest("hlcNew", [node]);
  }

  /** The next stamp. */
  tick(): string {
    const next = helperRequest<{ clock: HlcParts; stamp: string }>("hlcTick", [this.state, this.now()]);
    this.state = next.clock;
    return next.stamp;
  }

  /** Moves the clock up to a stamp seen elsewhere (ignored when it is not one or runs a day ahead). */
  observe(stamp: string): void {
    this.state = helperRequest("hlcObserve", [this.state, stamp, this.now()]);
  }

  /** The last stamp issued or observed. */
  latest(): string {
    return helperRequest("encodeHlc", [this.state.ms, this.state.counter, this.state.node]);
  }
}
