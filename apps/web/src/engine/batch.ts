// The steps of one `batch` call, which the engine runs in one write: a later
// step may take an earlier step's result (or a value inside it) as an
// argument, so a record made by one step is used by the next without a round
// trip, and nothing is kept unless every step succeeds.

/** One step of a batch: an engine method that may run in a batch, and its arguments. */
export interface BatchStep {
  method: string;
  args: unknown[];
}

/** The engine's reference to an earlier step's result, read inside it by `path` when given. */
export interface BatchResultRef {
  $result: number;
  path?: (string | number)[];
}

/** An argument standing for the result of step `step` (from 0), or the value at `path` inside it. */
export function batchResult(step: number, path?: readonly (string | number)[]): BatchResultRef {
  if (!Number.isInteger(step) || step < 0) throw new RangeError("A batch step is a whole number from 0.");
  return path === undefined ? { $result: step } : { $result: step, path: [...path] };
}
