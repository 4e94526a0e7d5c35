// The KRA filing panel that sits under a Kenyan working's figures. It is bound here
// once the KRA gateway's filing panel is part of the page; until then nothing shows.
import type { FilingPanelSlot } from "./working-detail";

export const filingPanel: FilingPanelSlot | undefined = undefined;
