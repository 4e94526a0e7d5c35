// The book's module switches as every screen reads them: asked for at boot beside the
// status, before the main module runs, so this stays free of the frame's own code.
import { queryOptions } from "@tanstack/react-query";
import { gatedCall } from "./reads";

export const modulesQuery = queryOptions({
  queryKey: ["db", "modules"],
  queryFn: () => gatedCall("listModules"),
  meta: { inlineError: true },
});
