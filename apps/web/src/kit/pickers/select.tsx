// A plain select over the headless select primitive; closing the list counts as leaving it.
import * as Ariakit from "@ariakit/react";
import { cn } from "../cn";
import { CheckIcon, ChevronDownIcon } from "../icons";
import { FLOATING, FLOATING_LIST } from "../overlays/floating";
import { useLeaveByTab } from "../overlays/leave-by-tab";
import { buttonClass } from "../ui/button";

export interface SelectItem {
  value: string;
  label: string;
  disabled?: boolean;
  /** Items that follow one another with the same group show under its heading. */
  group?: string;
  /** What the closed control shows when this item is chosen, where the label alone says too little. */
  selectedLabel?: string;
}

function itemRuns(items: SelectItem[]): { group?: string; items: SelectItem[] }[] {
  const runs: { group?: string; items: SelectItem[] }[] = [];
  for (const item of items) {
    const last = runs.at(-1);
    if (last && last.group === item.group) last.items.push(item);
    else runs.push({ group: item.group, items: [item] });
  }
  return runs;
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
        <span className="truncate">{chosen?.selectedLabel ?? chosen?.label ?? placeholder}</span>
        <ChevronDownIcon className="size-4 opacity-50" />
      </Ariakit.Select>
      <SelectList items={items} value={value} />
    </Ariakit.SelectProvider>
  );
}

function SelectList({ items, value }: { items: SelectItem[]; value: string }) {
  const leaveByTab = useLeaveByTab("list");
  return (
    <Ariakit.SelectPopover {...FLOATING} sameWidth unmountOnHide onKeyDown={leaveByTab} className={cn(FLOATING_LIST, "rounded-md border bg-popover p-1 text-popover-foreground shadow-md")}>
      {itemRuns(items).map((run, index) =>
        run.group ? (
          <Ariakit.SelectGroup key={`${run.group}-${index}`}>
            <Ariakit.SelectGroupLabel className="px-2 pt-2 pb-1 text-xs font-medium text-muted-foreground">{run.group}</Ariakit.SelectGroupLabel>
            {run.items.map((item) => (
              <SelectOptionItem key={item.value} item={item} chosen={item.value === value} />
            ))}
          </Ariakit.SelectGroup>
        ) : (
          run.items.map((item) => <SelectOptionItem key={item.value} item={item} chosen={item.value === value} />)
        ),
      )}
    </Ariakit.SelectPopover>
  );
}

function SelectOptionItem({ item, chosen }: { item: SelectItem; chosen: boolean }) {
  return (
    <Ariakit.SelectItem
      value={item.value}
      disabled={item.disabled}
      className="flex cursor-default items-center gap-2 rounded-sm px-2 py-1.5 text-sm outline-none data-[active-item]:bg-accent aria-disabled:opacity-50"
    >
      <span className="flex size-4 items-center">{chosen && <CheckIcon />}</span>
      {item.label}
    </Ariakit.SelectItem>
  );
}
