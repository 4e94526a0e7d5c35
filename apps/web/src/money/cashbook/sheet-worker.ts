// The cash book's worker: its steps over a file's rows (sheet-tasks.ts) beside the
// readers module, so the page stays free to paint and answer while a large file is read.
import { loadImporters } from "@/wasm/importers";
import { serveTasks } from "@/wasm/task-worker";
import { sheetTasks } from "./sheet-tasks";

serveTasks(sheetTasks, loadImporters);
