// A plain select over the headless select primitive; closing the list counts as leaving it.
import * as Ariakit from "@ariakit/react";
import { cn } from "../cn";
import { CheckIcon, ChevronDownIcon } from "../icons";
import { buttonClass } from "../ui/button";

export interface SelectItem {
  value: string;
  label: string;
  disabled?: boolean;
}

export interface SelectProps {
  items: SelectItem[];
  value: string;
  onValueChange: (value: string) => void;
  placeholder?: string;
  disabled?: boolean;
  id?: string;
  onBlur?: () => void;
  className?: string;
  "aria-label"?: string;
  "aria-labelledby"?: string;
  "aria-describedby"?: string;
  "aria-invalid"?: boolean;
}

export function Select({
  items,
  value,
  onValueChange,
  placeholder = "Choose…",
  disabled,
  id,
  onBlur,
  className,
  ...aria
}: SelectProps) {
  const chosen = items.find((item) => item.value === value);
  return (
    <Ariakit.SelectProvider
      value={value}
      setValue={onValueChange}
      setOpen={(open) => {
        if (!open) onBlur?.();
      }}
    >
      <Ariakit.Select
        id={id}
        disabled={disabled}
        data-slot="select"
        className={cn(buttonClass("outline"), "w-full justify-between font-normal", !chosen && "text-muted-foreground", className)}
        {...aria}
      >
        <span className="truncate">{chosen?.label ?? placeholder}</span>
        <ChevronDownIcon className="size-4 opacity-50" />
      </Ariakit.Select>
      <Ariakit.SelectPopover
        gutter={4}
        sameWidth
        unmountOnHide
        className="z-50 max-h-72 overflow-y-auto rounded-md border bg-popover p-1 shadow-md"
      >
        {items.map((item) => (
          <Ariakit.SelectItem
            key={item.value}
            value={item.value}
            disabled={item.disabled}
            className="flex cursor-default items-center gap-2 rounded-sm px-2 py-1.5 text-sm outline-none data-[active-item]:bg-accent aria-disabled:opacity-50"
          >
            <span className="flex size-4 items-center">{item.value === value && <CheckIcon />}</span>
            {item.label}
          </Ariakit.SelectItem>
        ))}
      </Ariakit.SelectPopover>
    </Ariakit.SelectProvider>
  );
}
