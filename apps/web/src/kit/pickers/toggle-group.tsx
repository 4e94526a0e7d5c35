// A row of toggles: one choice (a radio group) or several (pressed buttons).
import type { KeyboardEvent, ReactNode } from "react";
import { cn } from "../cn";

export interface ToggleItem {
  value: string;
  label: ReactNode;
  icon?: ReactNode;
  disabled?: boolean;
}

export interface ToggleGroupProps {
  items: ToggleItem[];
  value: string[];
  onValueChange: (value: string[]) => void;
  variant?: "outline" | "segmented";
  size?: "sm" | "default" | "lg";
  multiple?: boolean;
  className?: string;
  "aria-label"?: string;
  "aria-labelledby"?: string;
}

const SIZES = { sm: "h-8 px-2.5 text-xs", default: "h-9 px-3 text-sm", lg: "h-10 px-4 text-sm" };

export function ToggleGroup({
  items,
  value,
  onValueChange,
  variant = "outline",
  size = "default",
  multiple = false,
  className,
  ...aria
}: ToggleGroupProps) {
  const toggle = (item: ToggleItem) => {
    if (multiple) {
      onValueChange(value.includes(item.value) ? value.filter((v) => v !== item.value) : [...value, item.value]);
    } else if (!value.includes(item.value)) {
      onValueChange([item.value]);
    }
  };
  // One choice behaves as a radio group: arrows move and choose.
  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>, index: number) => {
    if (multiple) return;
    const step = event.key === "ArrowRight" || event.key === "ArrowDown" ? 1 : event.key === "ArrowLeft" || event.key === "ArrowUp" ? -1 : 0;
    if (!step) return;
    event.preventDefault();
    const enabled = items.filter((item) => !item.disabled);
    const current = enabled.indexOf(items[index]!);
    const next = enabled[(current + step + enabled.length) % enabled.length];
    if (!next) return;
    toggle(next);
    const buttons = event.currentTarget.parentElement?.querySelectorAll<HTMLButtonElement>("button");
    buttons?.[items.indexOf(next)]?.focus();
  };
  const focusable = value.find((v) => items.some((item) => item.value === v)) ?? items.find((item) => !item.disabled)?.value;
  return (
    <div
      role={multiple ? "group" : "radiogroup"}
      data-slot="toggle-group"
      data-variant={variant}
      className={cn(
        "inline-flex w-fit items-center",
        variant === "segmented" ? "gap-0.5 rounded-lg bg-muted p-0.5" : "gap-0 [&>button:not(:first-child)]:-ml-px",
        className,
      )}
      {...aria}
    >
      {items.map((item, index) => {
        const on = value.includes(item.value);
        return (
          <button
            key={item.value}
            type="button"
            role={multiple ? undefined : "radio"}
            aria-pressed={multiple ? on : undefined}
            aria-checked={multiple ? undefined : on}
            tabIndex={multiple || item.value === focusable ? 0 : -1}
            disabled={item.disabled}
            data-state={on ? "on" : "off"}
            onClick={() => toggle(item)}
            onKeyDown={(event) => onKeyDown(event, index)}
            className={cn(
              "inline-flex items-center justify-center gap-1.5 whitespace-nowrap font-medium transition-colors focus-visible:z-10 focus-visible:ring-2 focus-visible:ring-ring disabled:pointer-events-none disabled:opacity-50",
              SIZES[size],
              variant === "segmented"
                ? "rounded-md data-[state=on]:bg-background data-[state=on]:shadow-sm"
                : "border first:rounded-l-md last:rounded-r-md data-[state=on]:bg-accent",
            )}
          >
            {item.icon}
            {item.label}
          </button>
        );
      })}
    </div>
  );
}
