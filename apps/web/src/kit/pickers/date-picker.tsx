// Date and date-range pickers: a button that opens a calendar pop-up. Dates are always
// "YYYY-MM-DD" texts; the calendar's code loads when the button is first pointed at.
// The pop-up opens in a portal, so a dialog's scrolling body doesn't cut the calendar off.
import * as Ariakit from "@ariakit/react";
import { lazy, Suspense, useState, type ReactNode } from "react";
import { cn } from "../cn";
import { formatLongDate } from "../format";
import { CalendarIcon } from "../icons";
import { FLOATING, FLOATING_LAYER } from "../overlays/floating";
import { useLeaveByTab } from "../overlays/leave-by-tab";
import { buttonClass } from "../ui/button";
import { BREAKPOINTS, useMinWidth } from "../use-min-width";

const loadCalendar = () => import("./calendar");
const Calendar = lazy(loadCalendar);

function preloadCalendar() {
  void loadCalendar();
}

function CalendarPlaceholder({ months = 1 }: { months?: number }) {
  return <div aria-hidden="true" className="h-[19rem]" style={{ width: `${months * 16.5}rem` }} />;
}

function CalendarPopover({ label, children }: { label: string; children: ReactNode }) {
  const leaveByTab = useLeaveByTab("panel");
  return (
    <Ariakit.Popover {...FLOATING} unmountOnHide onKeyDown={leaveByTab} className={cn(FLOATING_LAYER, "rounded-md border bg-popover shadow-md")} aria-label={label}>
      {children}
    </Ariakit.Popover>
  );
}

const defaultFormat = (date: string) => formatLongDate(date, "en-KE");

const TRIGGER = cn(buttonClass("outline"), "w-full justify-start font-normal data-[empty]:text-muted-foreground");

export interface DatePreset {
  label: string;
  value: string;
}

export interface DatePickerProps {
  value: string;
  onValueChange: (value: string | null) => void;
  placeholder?: string;
  formatDate?: (date: string) => string;
  min?: string;
  max?: string;
  presets?: DatePreset[];
  disabled?: boolean;
  id?: string;
  onBlur?: () => void;
  "aria-labelledby"?: string;
  "aria-describedby"?: string;
  "aria-invalid"?: boolean;
  "aria-label"?: string;
  className?: string;
}

export function DatePicker({
  value,
  onValueChange,
  placeholder = "Pick a date",
  formatDate = defaultFormat,
  min,
  max,
  presets,
  disabled,
  id,
  onBlur,
  className,
  ...aria
}: DatePickerProps) {
  const [open, setOpen] = useState(false);
  const changeOpen = (next: boolean) => {
    setOpen(next);
    if (!next) onBlur?.();
  };
  const pick = (date: string) => {
    onValueChange(date);
    changeOpen(false);
  };
  return (
    <Ariakit.PopoverProvider open={open} setOpen={changeOpen} placement="bottom-start">
      <Ariakit.PopoverDisclosure
        id={id}
        disabled={disabled}
        data-slot="date-picker"
        data-empty={value ? undefined : ""}
        className={cn(TRIGGER, className)}
        onPointerEnter={preloadCalendar}
        onFocus={preloadCalendar}
        {...aria}
      >
        <CalendarIcon />
        <span className="truncate">{value ? formatDate(value) : placeholder}</span>
      </Ariakit.PopoverDisclosure>
      <CalendarPopover label={placeholder}>
        {presets && presets.length > 0 && (
          <div className="flex flex-wrap gap-1 border-b p-2">
            {presets.map((preset) => (
              <button
                key={preset.label}
                type="button"
                aria-pressed={preset.value === value}
                className={buttonClass(preset.value === value ? "default" : "outline", "xs")}
                onClick={() => pick(preset.value)}
              >
                {preset.label}
              </button>
            ))}
          </div>
        )}
        <Suspense fallback={<CalendarPlaceholder />}>
          <Calendar start={value || null} selected={{ from: value || null }} onSelect={pick} min={min} max={max} />
        </Suspense>
      </CalendarPopover>
    </Ariakit.PopoverProvider>
  );
}

export interface DateRange {
  from: string | null;
  to: string | null;
}

export interface RangePreset {
  label: string;
  from: string;
  to: string;
}

export interface DateRangePickerProps {
  value: DateRange;
  onValueChange: (value: DateRange) => void;
  presets?: RangePreset[];
  placeholder?: string;
  formatDate?: (date: string) => string;
  min?: string;
  max?: string;
  footer?: ReactNode;
  disabled?: boolean;
  onOpenChange?: (open: boolean) => void;
  "aria-label"?: string;
  className?: string;
}

export function rangeButtonText(
  value: DateRange,
  presets: RangePreset[] | undefined,
  placeholder: string,
  formatDate: (date: string) => string,
): string {
  const preset = presets?.find((p) => p.from === value.from && p.to === value.to);
  if (preset) return preset.label;
  if (value.from && value.to) return `${formatDate(value.from)} – ${formatDate(value.to)}`;
  if (value.from) return formatDate(value.from);
  return placeholder;
}

export function DateRangePicker({
  value,
  onValueChange,
  presets,
  placeholder = "Pick dates",
  formatDate = defaultFormat,
  min,
  max,
  footer,
  disabled,
  onOpenChange,
  className,
  "aria-label": ariaLabel,
}: DateRangePickerProps) {
  const [open, setOpen] = useState(false);
  const wide = useMinWidth(BREAKPOINTS.md);
  const changeOpen = (next: boolean) => {
    setOpen(next);
    onOpenChange?.(next);
  };
  // The first click starts a range, the second ends it; a day before the start starts over.
  const pick = (date: string) => {
    if (!value.from || value.to || date < value.from) onValueChange({ from: date, to: null });
    else onValueChange({ from: value.from, to: date });
  };
  return (
    <Ariakit.PopoverProvider open={open} setOpen={changeOpen} placement="bottom-start">
      <Ariakit.PopoverDisclosure
        disabled={disabled}
        aria-label={ariaLabel}
        data-slot="date-range-picker"
        data-empty={value.from ? undefined : ""}
        className={cn(TRIGGER, className)}
        onPointerEnter={preloadCalendar}
        onFocus={preloadCalendar}
      >
        <CalendarIcon />
        <span className="truncate">{rangeButtonText(value, presets, placeholder, formatDate)}</span>
      </Ariakit.PopoverDisclosure>
      <CalendarPopover label={ariaLabel ?? placeholder}>
        {presets && presets.length > 0 && (
          <div className="flex flex-wrap gap-1 border-b p-2">
            {presets.map((preset) => (
              <button
                key={preset.label}
                type="button"
                className={buttonClass("outline", "xs")}
                onClick={() => {
                  onValueChange({ from: preset.from, to: preset.to });
                  changeOpen(false);
                }}
              >
                {preset.label}
              </button>
            ))}
          </div>
        )}
        <Suspense fallback={<CalendarPlaceholder months={wide ? 2 : 1} />}>
          <Calendar
            start={value.from}
            selected={value}
            onSelect={pick}
            min={min}
            max={max}
            numberOfMonths={wide ? 2 : 1}
          />
        </Suspense>
        {footer && <div className="border-t p-2">{footer}</div>}
      </CalendarPopover>
    </Ariakit.PopoverProvider>
  );
}
