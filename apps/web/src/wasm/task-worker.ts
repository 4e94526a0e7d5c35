// Named tasks over a file's rows run in a worker of their own, beside the module
// `load` starts there, so a screen's every step over a large file leaves the page
// free to paint and answer. A task is a plain function of plain values whose module
// calls are synchronous where it runs; what it holds between calls (a file's rows)
// stays in the worker, and the page is answered only what it shows. Where no worker
// starts, or the module cannot load in it, the same tasks run on the page.
import { DbError } from "@/base/db-error";

export type Tasks = Record<string, (...args: never[]) => unknown>;

interface TaskMessage {
  id: number;
  name: string;
  args: unknown[];
}

interface WorkerScope {
  postMessage(message: unknown): void;
  addEventListener(type: "message", listener: (event: MessageEvent<TaskMessage>) => void): void;
}

function run(tasks: Tasks, name: string, args: unknown[]): unknown {
  const task = tasks[name];
  if (!task) throw new DbError(`Unknown task ${name}`, "INVALID_INPUT");
  return (task as (...values: unknown[]) => unknown)(...args);
}

/** The worker's side: answers each {id, name, args} with {id, value}, {id, error} or, when the module cannot load here, {id, onPage}. */
export function serveTasks(tasks: Tasks, load: () => Promise<void>, scope: WorkerScope = globalThis as unknown as WorkerScope): void {
  scope.addEventListener("message", (event) => {
    const { id, name, args } = event.data;
    load().then(
      () => {
        try {
          scope.postMessage({ id, value: run(tasks, name, args) });
        } catch (error: unknown) {
          const failure = error instanceof DbError ? error : new DbError(error instanceof Error ? error.message : String(error), "ENGINE_STOPPED");
          scope.postMessage({ id, error: { message: failure.message, code: failure.code } });
        }
      },
      () => scope.postMessage({ id, onPage: true }),
    );
  });
}

interface Waiting {
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
  onPage: () => void;
}

/**
 * The page's side: `call(name, ...args)` runs the task in the worker `start` makes
 * (once, on the first call), or on the page, with `load` done, where it cannot start,
 * stops or cannot load the module.
 */
export function taskClient<T extends Tasks>(start: () => Worker, tasks: T, load: () => Promise<void>) {
  let away: { worker: Worker; waiting: Map<number, Waiting>; next: number } | null | undefined;
  const begin = () => {
    if (away !== undefined) return away;
    if (typeof Worker === "undefined") return (away = null);
    try {
      const worker = start();
      const waiting = new Map<number, Waiting>();
      worker.addEventListener("message", (event: MessageEvent<{ id: number; value?: unknown; error?: { message: string; code?: string }; onPage?: boolean }>) => {
        const { id, value, error, onPage } = event.data;
        const call = waiting.get(id);
        waiting.delete(id);
        if (onPage) call?.onPage();
        else if (error) call?.reject(new DbError(error.message, error.code));
        else call?.resolve(value);
      });
      worker.addEventListener("error", () => {
        worker.terminate();
        away = null;
        for (const call of waiting.values()) call.onPage();
        waiting.clear();
      });
      return (away = { worker, waiting, next: 1 });
    } catch {
      return (away = null);
    }
  };
  return function call<K extends keyof T & string>(name: K, ...args: Parameters<T[K]>): Promise<ReturnType<T[K]>> {
    const onPage = () => load().then(() => run(tasks, name, args) as ReturnType<T[K]>);
    const worker = begin();
    if (!worker) return onPage();
    return new Promise((resolve, reject) => {
      const id = worker.next++;
      worker.waiting.set(id, { resolve: (value) => resolve(value as ReturnType<T[K]>), reject, onPage: () => void onPage().then(resolve, reject) });
      worker.worker.postMessage({ id, name, args });
    });
  };
}
