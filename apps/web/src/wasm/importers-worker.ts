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

scope.addEventListener("message", (event) => {
  const { id, name, args } = event.data;
  void loadImporters()
    .then(() => scope.postMessage({ id, value: importersCall(name, args) }))
    .catch((error: unknown) => {
      const failure = error instanceof DbError ? error : new DbError(String(error), "ENGINE_STOPPED");
      scope.postMessage({ id, error: { message: failure.message, code: failure.code } });
    });
});
