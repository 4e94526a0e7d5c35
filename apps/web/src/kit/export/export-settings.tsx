// What exports need to know of the open business: its name and money formatter. The frame
// provides them once; menus and dialogs read them here.
import { createContext, useContext, type ReactNode } from "react";
import type { ExportRecorder } from "./run-export";
import type { MoneyFormatter } from "../format";

export interface ExportSettings {
  business: string;
  money: MoneyFormatter;
  books?: ExportRecorder;
  fiscalYearStart?: string;
}

const ExportSettingsContext = createContext<ExportSettings | null>(null);

export function ExportSettingsProvider({ value, children }: { value: ExportSettings; children: ReactNode }) {
  return <ExportSettingsContext.Provider value={value}>{children}</ExportSettingsContext.Provider>;
}

export function useExportSettings(): ExportSettings {
  const settings = useContext(ExportSettingsContext);
  if (!settings) throw new Error("Exports need the open business: wrap the screen in ExportSettingsProvider.");
  return settings;
}
