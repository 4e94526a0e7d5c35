// The reporting period: a preset for today and the fiscal year, or dates picked by hand.
import { useState } from "react";
import { formatLongDate } from "../format";
import { DateRangePicker, type DateRange } from "./date-picker";
import { latestPickableDay, PERIOD_PRESETS, periodPresetLabel, periodRange, type PeriodChoice, type PeriodPreset, type PeriodValue } from "./period";
import { ToggleGroup } from "./toggle-group";

export interface PeriodPickerProps {
  value: PeriodValue;
  onChange: (value: PeriodValue) => void;
  today: string;
  fiscalYearStart?: string;
  presets?: readonly PeriodPreset[];
  locale?: string;
  className?: string;
}

export function PeriodPicker({
  value,
  onChange,
  today,
  fiscalYearStart = "01-01",
  presets = PERIOD_PRESETS,
  locale = "en-KE",
  className,
}: PeriodPickerProps) {
  const items = [...presets, "custom" as const].map((preset) => ({
    value: preset,
    label: periodPresetLabel(preset, fiscalYearStart),
  }));
  // A start picked without its end yet; leaving the calendar then makes it a one-day range.
  const [draft, setDraft] = useState<DateRange | null>(null);
  const choose = (preset: PeriodChoice) => {
    if (preset === "custom") onChange({ ...value, preset });
    else onChange({ preset, ...periodRange(preset, today, fiscalYearStart) });
  };
  return (
    <div data-slot="period-picker" className={className}>
      <div className="flex flex-wrap items-center gap-2">
        <ToggleGroup
          aria-label="Period"
          variant="segmented"
          size="sm"
          items={items}
          value={[value.preset]}
          onValueChange={(next) => next[0] && choose(next[0] as PeriodChoice)}
        />
        {value.preset === "custom" && (
          <DateRangePicker
            aria-label="From – To"
            className="w-auto"
            max={latestPickableDay(today)}
            value={draft ?? { from: value.from, to: value.to }}
            formatDate={(date) => formatLongDate(date, locale)}
            onValueChange={({ from, to }) => {
              if (!from) return;
              if (to) {
                setDraft(null);
                onChange({ preset: "custom", from, to });
              } else {
                setDraft({ from, to: null });
              }
            }}
            onOpenChange={(open) => {
              if (open || !draft?.from) return;
              onChange({ preset: "custom", from: draft.from, to: draft.from });
              setDraft(null);
            }}
          />
        )}
      </div>
    </div>
  );
}
