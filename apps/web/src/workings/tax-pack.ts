// Where the screen finds the country pack's tax workings in the page: the core
// module's, so no tax rule is written again here.
import { taxPack } from "@/wasm/tax";
import type { TaxPackFunctions } from "./pack-types";

export const taxPackFunctions: TaxPackFunctions = taxPack;
