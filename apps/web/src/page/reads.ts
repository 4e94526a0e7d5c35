// Engine reads of the frame and the screens' tiles: a method the engine turns out not to know
// closes its gate quietly instead of failing as an error.
import { db } from "@/engine/client";
import { isUnservedError } from "@/engine/client";
import { markMethodClosed } from "./gate";

export class ClosedGate extends Error {
  constructor(readonly method: string) {
    super(`${method} is not offered`);
    this.name = "ClosedGate";
  }
}

export async function gatedCall<T = unknown>(method: string, ...args: unknown[]): Promise<T> {
  const run = db[method] as (...a: unknown[]) => Promise<T>;
  try {
    return await run(...args);
  } catch (error) {
    if (!isUnservedError(error)) throw error;
    markMethodClosed(method);
    throw new ClosedGate(method);
  }
}

/** A failed tile read: logged with the tile's name, unless its gate merely closed. */
export function logTileFailure(tile: string, error: unknown): void {
  if (error instanceof ClosedGate) return;
  console.error(`${tile}:`, error);
}
