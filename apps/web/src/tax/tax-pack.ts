// Where the screen finds the country pack's tax workings in the page. The core
// module's tax functions are bound here once they are built into it; until then
// there is nothing to compute with and the screen says so.
import type { TaxPackFunctions } from "./pack-types";

export const taxPackFunctions: TaxPackFunctions | null = null;
