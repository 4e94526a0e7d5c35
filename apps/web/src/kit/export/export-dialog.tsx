// "Export <what>": a dialog that picks a period of at most 12 months and a format, then
// saves the list (or the engine's own CSV) for that period.
import { useId, useState, type ReactNode } from "react";
import { toast } from "@/notify/notify";
import { core } from "@/wasm/core";
import { DownloadIcon, HelpIcon } from "../icons";
import { ResponsiveDialog } from "../overlays/dialog";
import { Tooltip } from "../overlays/tooltip";
import { DatePicker } from "../pickers/date-picker";
import { PERIOD_PRESETS, periodPresetLabel, periodRange } from "../pickers/period";
import { ToggleGroup } from "../pickers/toggle-group";
import { Button } from "../ui/button";
import { Spinner } from "../ui/loading";
import { countedRows, DIALOG_FORMATS, FORMAT_LABELS, initialExportRange, isValidSpan, windowEnd, type ExportDocument, type ExportFormat } from "./document";
import { errorText } from "./export-menu";
import { useExportSettings } from "./export-settings";
import { exportEngineFile, NOTHING_TO_EXPORT, runExport, type EngineFile } from "./run-export";
import { FieldError } from "../form/layout";

export const WINDOW_HELP = "Transaction lists export up to 12 months per file. Export another period for more.";
export const SPAN_MESSAGE = "Up to 12 months per file.";

type Range = { from: string; to: string };

export interface ExportDialogProps {
  what: string;
  build?: (range: Range) => ExportDocument | null | Promise<ExportDocument | null>;
  engineFile?: { kind: string; file: (range: Range) => Promise<EngineFile> };
  period?: { from?: string | null; to?: string | null };
  formats?: readonly ExportFormat[];
  disabled?: boolean;
  label?: ReactNode;
  today?: string;
}

/** Moving the start keeps the end inside the start's window (or at today when that is earlier). */
export function endAfterStartChange(from: string, to: string, today: string): string {
  if (to >= from && to <= windowEnd(from)) return to;
  const last = windowEnd(from);
  return last < today ? last : today;
}

export function ExportDialog({ what, build, engineFile, period, formats = DIALOG_FORMATS, disabled, label = "Export", today: todayProp }: ExportDialogProps) {
  const settings = useExportSettings();
  const id = useId();
  const [open, setOpen] = useState(false);
  const [range, setRange] = useState<Range>({ from: "", to: "" });
  const offered: readonly ExportFormat[] = engineFile ? ["csv"] : formats;
  const [format, setFormat] = useState<ExportFormat>(offered[0] ?? "csv");
  const [working, setWorking] = useState(false);
  const [empty, setEmpty] = useState(false);
  const today = () => todayProp ?? core.todayIso();

  const changeOpen = (next: boolean) => {
    if (next) {
      setRange(initialExportRange(period, today()));
      setEmpty(false);
    }
    setOpen(next);
  };

  const valid = isValidSpan(range.from, range.to);

  const download = async () => {
    setWorking(true);
    setEmpty(false);
    try {
      let saved: boolean | null;
      if (engineFile) {
        saved = await exportEngineFile({ label: what, kind: engineFile.kind, range, file: engineFile.file }, settings);
      } else {
        const doc = await build?.(range);
        saved = doc && countedRows(doc) > 0 ? await runExport(doc, format, settings) : null;
      }
      if (saved === null) setEmpty(true);
      else if (saved) setOpen(false);
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setWorking(false);
    }
  };

  const fiscalYearStart = settings.fiscalYearStart ?? "01-01";
  return (
    <ResponsiveDialog
      open={open}
      onOpenChange={changeOpen}
      dismissible={!working}
      trigger={
        <Button variant="outline" size="sm" disabled={disabled}>
          <DownloadIcon />
          {label}
        </Button>
      }
      title={
        <span className="flex items-center gap-2">
          Export {what}
          <Tooltip content={WINDOW_HELP}>
            <span tabIndex={0} aria-label={WINDOW_HELP} className="text-muted-foreground">
              <HelpIcon />
            </span>
          </Tooltip>
        </span>
      }
      footer={
        <Button onClick={() => void download()} disabled={!valid || working} aria-busy={working || undefined}>
          {working ? <Spinner decorative /> : <DownloadIcon />}
          {working ? "Preparing…" : "Download"}
        </Button>
      }
    >
      <div className="flex flex-col gap-4">
        <div className="flex flex-wrap gap-1.5">
          {PERIOD_PRESETS.map((preset) => (
            <Button key={preset} variant="outline" size="xs" onClick={() => setRange(periodRange(preset, today(), fiscalYearStart))}>
              {periodPresetLabel(preset, fiscalYearStart)}
            </Button>
          ))}
        </div>
        <div className="grid gap-3 sm:grid-cols-2">
          <div className="flex flex-col gap-2">
            <span id={`${id}-from`} className="text-sm font-medium">
              From
            </span>
            <DatePicker
              aria-labelledby={`${id}-from`}
              value={range.from}
              max={today()}
              onValueChange={(from) => from && setRange({ from, to: endAfterStartChange(from, range.to, today()) })}
            />
          </div>
          <div className="flex flex-col gap-2">
            <span id={`${id}-to`} className="text-sm font-medium">
              To
            </span>
            <DatePicker
              aria-labelledby={`${id}-to`}
              value={range.to}
              min={range.from || undefined}
              max={range.from ? windowEnd(range.from) : undefined}
              onValueChange={(to) => to && setRange({ ...range, to })}
            />
          </div>
        </div>
        {!valid && range.from && <FieldError messages={[SPAN_MESSAGE]} />}
        {offered.length > 1 && (
          <div className="flex flex-col gap-2">
            <span id={`${id}-format`} className="text-sm font-medium">
              Format
            </span>
            <ToggleGroup
              aria-labelledby={`${id}-format`}
              variant="segmented"
              items={offered.map((value) => ({ value, label: FORMAT_LABELS[value] }))}
              value={[format]}
              onValueChange={(next) => next[0] && setFormat(next[0] as ExportFormat)}
            />
          </div>
        )}
        {empty && (
          <p role="status" className="text-sm text-muted-foreground">
            {NOTHING_TO_EXPORT}
          </p>
        )}
      </div>
    </ResponsiveDialog>
  );
}
