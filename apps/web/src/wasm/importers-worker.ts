// The statement readers module in a worker of its own: the reads of a whole file
// (a workbook's or a CSV's rows, a cash book of them) run there, so the page stays
// free to paint and answer while a large file is read. Each message is one call of
// the module, {id, name, args}, answered {id, value} or {id, error: {message, code}}.
import { DbError } from "@/base/db-error";
import { importersCall, loadImporters } from "./importers";

interface WorkerScope {
  postMessage(message: unknown): void;
  addEventListener(type: "message", listener: (event: MessageEvent<{ id: number; name: string; args: unknown[] }>) => void): void;
}

const scope = globalThis as unknown as WorkerScope;

// A module that cannot load here (a host whose workers cannot fetch it) hands the
// call back to the page, which reads it as it did before there was a worker; only
// the call's own refusal comes back as an error.
scope.addEventListener("message", (event) => {
  const { id, name, args } = event.data;
  loadImporters().then(
    () => {
      try {
        scope.postMessage({ id, value: importersCall(name, args) });
      } catch (error: unknown) {
        const failure = error instanceof DbError ? error : new DbError(String(error), "ENGINE_STOPPED");
        scope.postMessage({ id, error: { message: failure.message, code: failure.code } });
      }
    },
    () => scope.postMessage({ id, onPage: true }),
  );
});
