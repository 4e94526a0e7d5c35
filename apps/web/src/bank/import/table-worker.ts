// The statement tables' worker: the import's steps over a table's rows
// (table-tasks.ts) beside the readers module, so the page stays free to paint and
// answer while a large statement is read.
import { loadImporters } from "@/wasm/importers";
import { serveTasks } from "@/wasm/task-worker";
import { tableTasks } from "./table-tasks";

serveTasks(tableTasks, loadImporters);
