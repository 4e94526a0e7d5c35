// The "Export" menu of report and list toolbars: one item per format, the engine's own CSV
// files, and printing. One export runs at a time.
import { useRef, useState } from "react";
import { toast } from "@/notify/notify";
import { DownloadIcon } from "../icons";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "../overlays/menu";
import { Tip } from "../overlays/tooltip";
import { Button, type ButtonSize } from "../ui/button";
import { Spinner } from "../ui/loading";
import { ALL_FORMATS, countedRows, FORMAT_LABELS, type ExportDocument, type ExportFormat } from "./document";
import { useExportSettings } from "./export-settings";
import { exportEngineFile, NOTHING_TO_EXPORT, runExport, type EngineFileExport } from "./run-export";

export function errorText(error: unknown): string {
  return error instanceof Error && error.message ? error.message : "The export failed. Try again.";
}

export interface ExportMenuProps {
  build: () => ExportDocument | null | Promise<ExportDocument | null>;
  formats?: readonly ExportFormat[];
  extra?: EngineFileExport[];
  /** True, or the reason exports are not possible now (shown as a tooltip). */
  disabled?: boolean | string;
  onPrint?: () => void;
  size?: ButtonSize;
}

export function ExportMenu({ build, formats = ALL_FORMATS, extra = [], disabled, onPrint, size = "sm" }: ExportMenuProps) {
  const settings = useExportSettings();
  const [busy, setBusy] = useState(false);
  const running = useRef(false);

  const run = async (work: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      await work();
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  const exportAs = (format: ExportFormat) =>
    run(async () => {
      const doc = await build();
      if (!doc || countedRows(doc) === 0) {
        toast.info(NOTHING_TO_EXPORT);
        return;
      }
      await runExport(doc, format, settings);
    });

  const exportExtra = (file: EngineFileExport) =>
    run(async () => {
      const saved = await exportEngineFile(file, settings);
      if (saved === null) toast.info(NOTHING_TO_EXPORT);
    });

  const isDisabled = disabled === true || typeof disabled === "string";
  const button = (
    <Button variant="outline" size={size} disabled={isDisabled} aria-busy={busy || undefined}>
      {busy ? <Spinner decorative /> : <DownloadIcon />}
      Export
    </Button>
  );
  if (isDisabled) {
    return (
      <Tip content={typeof disabled === "string" ? disabled : undefined} disabled>
        {button}
      </Tip>
    );
  }
  return (
    <DropdownMenu>
      <DropdownMenuTrigger>{button}</DropdownMenuTrigger>
      <DropdownMenuContent aria-label="Export">
        {formats.map((format) => (
          <DropdownMenuItem key={format} onSelect={() => void exportAs(format)}>
            {FORMAT_LABELS[format]}
          </DropdownMenuItem>
        ))}
        {extra.length > 0 && <DropdownMenuSeparator />}
        {extra.map((file) => (
          <DropdownMenuItem key={`${file.kind}:${file.label}`} onSelect={() => void exportExtra(file)}>
            CSV · {file.label}
          </DropdownMenuItem>
        ))}
        {onPrint && (
          <>
            <DropdownMenuSeparator />
            <DropdownMenuItem onSelect={onPrint}>Print</DropdownMenuItem>
          </>
        )}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
