// The KRA filing panel under a Kenyan working's figures: it offers TOT and nil
// returns when the gateway files them and the period allows.
import { FilingPanel } from "@/kra";
import type { FilingPanelSlot } from "./working-detail";

export const filingPanel: FilingPanelSlot = (props) => <FilingPanel {...props} />;
