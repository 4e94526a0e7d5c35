// The searchable picker for accounts, categories and contacts: an inline combobox on wide
// screens, a drawer of tall rows on narrow ones (easier to hit with a thumb).
import * as Ariakit from "@ariakit/react";
import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { cn } from "../cn";
import { ChevronDownIcon } from "../icons";
import { Dialog, DialogDescription, DialogTitle, DrawerBody, DrawerContent, DrawerHeader } from "../overlays/dialog";
import { FLOATING, FLOATING_LIST } from "../overlays/floating";
import { buttonClass } from "../ui/button";
import { BREAKPOINTS, useIsTouch, useMinWidth } from "../use-min-width";
import { allOptions, filterGroups, optionNamed, type PickerOption, type PickerOptions } from "./search";

export interface ComboboxPickerProps {
  options: PickerOptions;
  value: string | null;
  onValueChange: (value: string | null) => void;
  placeholder?: string;
  searchPlaceholder?: string;
  emptyText?: string;
  title?: string;
  description?: ReactNode;
  mode?: "auto" | "drawer" | "inline";
  searchThreshold?: number;
  disabled?: boolean;
  id?: string;
  onBlur?: () => void;
  className?: string;
  "aria-label"?: string;
  "aria-labelledby"?: string;
  "aria-describedby"?: string;
  "aria-invalid"?: boolean;
}

type ShownPickerProps = Omit<ComboboxPickerProps, "mode">;

export function ComboboxPicker({ mode = "auto", ...props }: ComboboxPickerProps) {
  const wide = useMinWidth(BREAKPOINTS.md);
  const drawer = mode === "drawer" || (mode === "auto" && !wide);
  return drawer ? <DrawerPicker {...props} /> : <InlinePicker {...props} />;
}

function OptionText({ option }: { option: PickerOption }) {
  return (
    <>
      {option.icon && <span className="shrink-0">{option.icon}</span>}
      <span className="flex min-w-0 flex-col">
        <span className="truncate">{option.label}</span>
        {option.description && <span className="truncate text-xs text-muted-foreground">{option.description}</span>}
      </span>
    </>
  );
}

function DrawerPicker({
  options,
  value,
  onValueChange,
  placeholder = "Choose…",
  searchPlaceholder = "Search…",
  emptyText = "Nothing matches.",
  title,
  description,
  searchThreshold = 7,
  disabled,
  id,
  onBlur,
  className,
  ...aria
}: ShownPickerProps) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const touch = useIsTouch();
  const listId = useId();
  const every = allOptions(options);
  const chosen = every.find((option) => option.value === value);
  const searchable = every.length > searchThreshold;
  const groups = filterGroups(options, searchable ? query : "");

  const changeOpen = (next: boolean) => {
    setOpen(next);
    if (!next) {
      setQuery("");
      onBlur?.();
    }
  };
  return (
    <Dialog open={open} onOpenChange={changeOpen}>
      <button
        type="button"
        id={id}
        disabled={disabled}
        aria-haspopup="dialog"
        aria-expanded={open}
        data-slot="combobox-picker"
        className={cn(buttonClass("outline"), "w-full justify-between font-normal aria-invalid:border-destructive", !chosen && "text-muted-foreground", className)}
        onClick={() => changeOpen(true)}
        {...aria}
      >
        <span className="flex min-w-0 items-center gap-2">
          {chosen?.icon}
          <span className="truncate">{chosen?.label ?? placeholder}</span>
        </span>
        <ChevronDownIcon className="size-4 opacity-50" />
      </button>
      <DrawerContent autoFocusOnShow={!touch} className="max-h-[92vh]">
        <DrawerHeader>
          <DialogTitle className="text-left">{title ?? placeholder}</DialogTitle>
          {description && <DialogDescription>{description}</DialogDescription>}
          {searchable && (
            <input
              type="search"
              aria-label={searchPlaceholder}
              aria-controls={listId}
              placeholder={searchPlaceholder}
              value={query}
              onChange={(event) => setQuery(event.target.value)}
              className="mt-2 h-11 w-full rounded-md border bg-background px-3 text-base"
            />
          )}
        </DrawerHeader>
        <DrawerBody className="pb-4">
          <div role="listbox" id={listId} aria-label={title ?? placeholder}>
            {groups.length === 0 && <p className="py-6 text-center text-sm text-muted-foreground">{emptyText}</p>}
            {groups.map((group) => (
              <div key={group.label ?? ""} role="group" aria-label={group.label ?? undefined}>
                {group.label && <div className="px-2 pt-3 pb-1 text-xs font-medium text-muted-foreground">{group.label}</div>}
                {group.options.map((option) => (
                  <button
                    key={option.value}
                    type="button"
                    role="option"
                    aria-selected={option.value === value}
                    disabled={option.disabled}
                    onClick={() => {
                      onValueChange(option.value);
                      changeOpen(false);
                    }}
                    className="flex min-h-12 w-full items-center gap-3 rounded-md px-2 py-2 text-left hover:bg-accent aria-selected:bg-accent disabled:opacity-50"
                  >
                    <OptionText option={option} />
                  </button>
                ))}
              </div>
            ))}
          </div>
        </DrawerBody>
      </DrawerContent>
    </Dialog>
  );
}

/** Scrolls the list to the active option, which focus no longer visits. */
function ActiveOptionInView() {
  const store = Ariakit.useComboboxContext();
  const activeId = Ariakit.useStoreState(store, "activeId");
  useEffect(() => {
    if (activeId) document.getElementById(activeId)?.scrollIntoView({ block: "nearest" });
  }, [activeId]);
  return null;
}

function keepEditsInInput(event: KeyboardEvent<HTMLInputElement>) {
  if (event.key === "Backspace" || event.key === "Delete") event.stopPropagation();
}

function InlinePicker({
  options,
  value,
  onValueChange,
  placeholder = "Choose…",
  emptyText = "Nothing matches.",
  disabled,
  id,
  onBlur,
  className,
  // The drawer's own: the inline combobox searches as it is typed in and has no heading.
  searchPlaceholder: _searchPlaceholder,
  title: _title,
  description: _description,
  searchThreshold: _searchThreshold,
  ...aria
}: ShownPickerProps) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const emptied = useRef(false);
  const chosen = allOptions(options).find((option) => option.value === value);
  const groups = filterGroups(options, query);
  // While closed the input shows the chosen option; while open, what is being typed.
  const text = open ? query : (chosen?.label ?? "");

  const pick = (option: PickerOption) => {
    emptied.current = false;
    onValueChange(option.value);
    setQuery("");
    setOpen(false);
  };
  return (
    <Ariakit.ComboboxProvider
      open={open}
      setOpen={(next) => {
        setOpen(next);
        // Forgotten on closing, not on opening: typing into the closed input opens it,
        // and the first key would be lost.
        if (!next) setQuery("");
      }}
      value={text}
      setValue={(next) => {
        setQuery(next);
        if (!open) setOpen(true);
      }}
    >
      <Ariakit.Combobox
        id={id}
        disabled={disabled}
        autoSelect
        // Focus stays in the input from the first key to the last; the active option is only
        // pointed at. Left to itself the combobox hands focus to an option and straight back
        // whenever the active option changes, and once when its list first appears after the
        // input took focus; with the list in a portal a key can land while the option holds
        // focus, and it is lost there.
        focusOnMove={false}
        onFocus={(event) => event.preventDefault()}
        // Nor does an edit of the text: left to itself the combobox hands every key that is
        // not a letter to the active option, giving it focus for the while.
        onKeyDownCapture={keepEditsInInput}
        onKeyUpCapture={keepEditsInInput}
        placeholder={placeholder}
        data-slot="combobox-picker"
        className={cn("h-9 w-full rounded-md border bg-background px-3 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring aria-invalid:border-destructive", className)}
        onBlur={() => {
          // Leaving by Tab or Shift+Tab after typing an option's whole name takes it, as
          // Enter would: the list closes on the way out, and the typed name would be lost.
          const named = open ? optionNamed(options, query) : undefined;
          if (named) {
            if (named.value !== value) onValueChange(named.value);
          } else if (emptied.current && value !== null) {
            // Emptying the input and leaving it clears the choice.
            onValueChange(null);
          }
          emptied.current = false;
          onBlur?.();
        }}
        onChange={(event) => {
          emptied.current = event.currentTarget.value === "";
        }}
        {...aria}
      />
      <ActiveOptionInView />
      {/* Nothing in this list is tabbable: focus stays in the input, so Tab from it reaches
          the next field with no help from the kit. */}
      <Ariakit.ComboboxPopover {...FLOATING} sameWidth unmountOnHide className={cn(FLOATING_LIST, "rounded-md border bg-popover p-1 text-popover-foreground shadow-md")}>
        {groups.length === 0 && <div className="px-2 py-4 text-center text-sm text-muted-foreground">{emptyText}</div>}
        {groups.map((group) => (
          <Ariakit.ComboboxGroup key={group.label ?? ""}>
            {group.label && (
              <Ariakit.ComboboxGroupLabel className="px-2 pt-2 pb-1 text-xs font-medium text-muted-foreground">
                {group.label}
              </Ariakit.ComboboxGroupLabel>
            )}
            {group.options.map((option) => (
              <Ariakit.ComboboxItem
                key={option.value}
                value={option.label}
                disabled={option.disabled}
                setValueOnClick={false}
                aria-selected={option.value === value}
                onClick={() => pick(option)}
                className="flex cursor-default items-center gap-2 rounded-sm px-2 py-1.5 text-sm outline-none data-[active-item]:bg-accent aria-disabled:opacity-50"
              >
                <OptionText option={option} />
              </Ariakit.ComboboxItem>
            ))}
          </Ariakit.ComboboxGroup>
        ))}
      </Ariakit.ComboboxPopover>
    </Ariakit.ComboboxProvider>
  );
}

