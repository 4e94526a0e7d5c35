// The statement readers module in a worker of its own: the reads of a whole file
// (a workbook's or a CSV's rows, an export file of another product) run there, so
// the page stays free to paint and answer while a large file is read.
import { loadImporters, moduleTasks } from "./importers";
import { serveTasks } from "./task-worker";

serveTasks(moduleTasks, loadImporters);
