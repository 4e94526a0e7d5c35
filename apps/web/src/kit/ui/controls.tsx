// Thin styled wrappers over plain controls and the headless primitives: inputs, checkbox,
// switch, tabs, disclosure, table and the small marks (separator, key, avatar).
import * as Ariakit from "@ariakit/react";
import {
  forwardRef,
  useId,
  useRef,
  useState,
  type ButtonHTMLAttributes,
  type HTMLAttributes,
  type InputHTMLAttributes,
  type LabelHTMLAttributes,
  type ReactNode,
  type TableHTMLAttributes,
  type TdHTMLAttributes,
  type TextareaHTMLAttributes,
  type ThHTMLAttributes,
} from "react";
import { cn } from "../cn";
import { CheckIcon, ChevronDownIcon } from "../icons";

const FIELD_BOX =
  "w-full min-w-0 rounded-md border bg-background px-3 text-sm shadow-xs outline-none transition-colors placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring disabled:cursor-not-allowed disabled:opacity-50 aria-invalid:border-destructive aria-invalid:ring-destructive/20";

export interface InputProps extends InputHTMLAttributes<HTMLInputElement> {
  /**
   * Entering the field selects its text, so typing "4" over a quantity of 1 gives 4, not
   * 14. Money and number fields (a decimal or numeric keyboard, or `type="number"`) do
   * so unless told otherwise.
   */
  selectOnFocus?: boolean;
}

/** Whether an input takes money or a number: the keyboard it asks for says so. */
export function takesNumber(props: Pick<InputHTMLAttributes<HTMLInputElement>, "type" | "inputMode">): boolean {
  return props.type === "number" || props.inputMode === "decimal" || props.inputMode === "numeric";
}

// A zero as a form writes it before anything is typed ("0", "0.00", "0,000").
function isZero(value: InputHTMLAttributes<HTMLInputElement>["value"]): boolean {
  if (typeof value === "number") return value === 0;
  return typeof value === "string" && /^[+-]?0+(?:[.,]0+)?$/.test(value.trim());
}

export const Input = forwardRef<HTMLInputElement, InputProps>(function Input(
  { className, type = "text", selectOnFocus, onFocus, onMouseUp, onChange, value, placeholder, ...props },
  ref,
) {
  const numeric = takesNumber({ type, inputMode: props.inputMode });
  const selects = selectOnFocus ?? numeric;
  // A click's own mouse-up would put the caret back and undo the selection made on focus.
  const justFocused = useRef(false);
  // A number field pre-filled with zero shows it as its placeholder until typed into, so
  // what is typed never lands beside the zero; its value is still the zero meanwhile.
  const [typed, setTyped] = useState(false);
  const zeroShownEmpty = numeric && !typed && !props.readOnly && !props.disabled && isZero(value);
  return (
    <input
      ref={ref}
      type={type}
      data-slot="input"
      className={cn(FIELD_BOX, "h-9 py-1", className)}
      value={zeroShownEmpty ? "" : value}
      placeholder={zeroShownEmpty ? (placeholder ?? String(value)) : placeholder}
      onChange={(event) => {
        setTyped(true);
        onChange?.(event);
      }}
      onFocus={(event) => {
        if (selects) {
          event.currentTarget.select();
          justFocused.current = true;
        }
        onFocus?.(event);
      }}
      onMouseUp={(event) => {
        if (justFocused.current) {
          event.preventDefault();
          justFocused.current = false;
        }
        onMouseUp?.(event);
      }}
      {...props}
    />
  );
});

export const Textarea = forwardRef<HTMLTextAreaElement, TextareaHTMLAttributes<HTMLTextAreaElement>>(function Textarea(
  { className, ...props },
  ref,
) {
  return <textarea ref={ref} data-slot="textarea" className={cn(FIELD_BOX, "min-h-16 py-2", className)} {...props} />;
});

/** An input with add-ons (a currency, a unit) inside its border. */
export function InputGroup({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return (
    <div
      data-slot="input-group"
      className={cn(
        "flex h-9 w-full items-center rounded-md border bg-background shadow-xs has-[input:focus-visible]:ring-2 has-[input:focus-visible]:ring-ring has-[[aria-invalid=true]]:border-destructive [&>input]:h-full [&>input]:border-0 [&>input]:shadow-none [&>input]:focus-visible:ring-0",
        className,
      )}
      {...props}
    />
  );
}

export function InputGroupAddon({ className, ...props }: HTMLAttributes<HTMLSpanElement>) {
  return <span data-slot="input-group-addon" className={cn("flex shrink-0 items-center px-3 text-sm text-muted-foreground", className)} {...props} />;
}

export const InputGroupText = InputGroupAddon;

export function FieldLabel({ className, ...props }: LabelHTMLAttributes<HTMLLabelElement>) {
  return <label data-slot="field-label" className={cn("flex items-center gap-2 text-sm font-medium leading-none select-none", className)} {...props} />;
}

export interface CheckboxProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "type" | "onChange"> {
  onCheckedChange?: (checked: boolean) => void;
}

export const Checkbox = forwardRef<HTMLInputElement, CheckboxProps>(function Checkbox(
  { className, onCheckedChange, ...props },
  ref,
) {
  return (
    <span className="relative inline-flex size-4 shrink-0">
      <input
        ref={ref}
        type="checkbox"
        data-slot="checkbox"
        className={cn("peer size-4 shrink-0 appearance-none rounded-[4px] border bg-background checked:border-primary checked:bg-primary focus-visible:ring-2 focus-visible:ring-ring disabled:opacity-50 aria-invalid:border-destructive", className)}
        onChange={(event) => onCheckedChange?.(event.target.checked)}
        {...props}
      />
      <CheckIcon className="pointer-events-none absolute inset-0 hidden size-4 p-0.5 text-primary-foreground peer-checked:block" />
    </span>
  );
});

export interface SwitchProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "onChange"> {
  checked: boolean;
  onCheckedChange?: (checked: boolean) => void;
}

export const Switch = forwardRef<HTMLButtonElement, SwitchProps>(function Switch(
  { checked, onCheckedChange, className, ...props },
  ref,
) {
  return (
    <button
      ref={ref}
      type="button"
      role="switch"
      aria-checked={checked}
      data-slot="switch"
      data-state={checked ? "checked" : "unchecked"}
      onClick={() => onCheckedChange?.(!checked)}
      className={cn(
        "inline-flex h-5 w-9 shrink-0 items-center rounded-full border-2 border-transparent bg-input transition-colors focus-visible:ring-2 focus-visible:ring-ring disabled:opacity-50 data-[state=checked]:bg-primary",
        className,
      )}
      {...props}
    >
      <span className={cn("block size-4 rounded-full bg-background shadow transition-transform", checked ? "translate-x-4" : "translate-x-0")} />
    </button>
  );
});

export function Separator({ className, orientation = "horizontal", decorative = true }: { className?: string; orientation?: "horizontal" | "vertical"; decorative?: boolean }) {
  return (
    <div
      role={decorative ? "none" : "separator"}
      aria-orientation={decorative ? undefined : orientation}
      data-slot="separator"
      className={cn("shrink-0 bg-border", orientation === "horizontal" ? "h-px w-full" : "h-full w-px", className)}
    />
  );
}

export function Kbd({ className, ...props }: HTMLAttributes<HTMLElement>) {
  return <kbd data-slot="kbd" className={cn("inline-flex h-5 min-w-5 items-center justify-center rounded border bg-muted px-1 font-mono text-xs", className)} {...props} />;
}

export function Avatar({ name, src, className }: { name: string; src?: string; className?: string }) {
  const initials = name
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((word) => word[0]!.toUpperCase())
    .join("");
  return (
    <span data-slot="avatar" className={cn("relative flex size-8 shrink-0 items-center justify-center overflow-hidden rounded-full bg-muted text-xs font-medium", className)}>
      {src ? <img src={src} alt={name} className="size-full object-cover" /> : <span aria-label={name}>{initials}</span>}
    </span>
  );
}

export function Toggle({
  pressed,
  onPressedChange,
  className,
  ...props
}: Omit<ButtonHTMLAttributes<HTMLButtonElement>, "onChange"> & { pressed: boolean; onPressedChange: (pressed: boolean) => void }) {
  return (
    <button
      type="button"
      aria-pressed={pressed}
      data-slot="toggle"
      data-state={pressed ? "on" : "off"}
      onClick={() => onPressedChange(!pressed)}
      className={cn("inline-flex h-9 items-center justify-center gap-2 rounded-md px-3 text-sm font-medium hover:bg-muted data-[state=on]:bg-accent", className)}
      {...props}
    />
  );
}

export interface RadioOption {
  value: string;
  label: ReactNode;
  disabled?: boolean;
}

export function RadioGroup({
  options,
  value,
  onValueChange,
  name,
  className,
  ...aria
}: {
  options: RadioOption[];
  value: string;
  onValueChange: (value: string) => void;
  name?: string;
  className?: string;
  "aria-label"?: string;
  "aria-labelledby"?: string;
}) {
  const ownName = useId();
  return (
    <div role="radiogroup" data-slot="radio-group" className={cn("grid gap-3", className)} {...aria}>
      {options.map((option) => (
        <label key={option.value} className="flex items-center gap-2 text-sm">
          <input
            type="radio"
            name={name ?? ownName}
            value={option.value}
            checked={value === option.value}
            disabled={option.disabled}
            onChange={() => onValueChange(option.value)}
            className="size-4 accent-primary"
          />
          {option.label}
        </label>
      ))}
    </div>
  );
}

export interface TabItem {
  id: string;
  label: ReactNode;
  content?: ReactNode;
  disabled?: boolean;
}

export function Tabs({
  items,
  selectedId,
  onSelect,
  className,
  listLabel,
}: {
  items: TabItem[];
  selectedId?: string;
  onSelect?: (id: string) => void;
  className?: string;
  listLabel?: string;
}) {
  return (
    <Ariakit.TabProvider selectedId={selectedId} setSelectedId={(id) => id && onSelect?.(id)}>
      <div data-slot="tabs" className={cn("flex flex-col gap-2", className)}>
        <Ariakit.TabList aria-label={listLabel} data-slot="tabs-list" className="inline-flex h-9 w-fit items-center rounded-lg bg-muted p-1">
          {items.map((item) => (
            <Ariakit.Tab
              key={item.id}
              id={item.id}
              disabled={item.disabled}
              className="inline-flex h-full items-center rounded-md px-3 text-sm font-medium aria-selected:bg-background aria-selected:shadow-sm"
            >
              {item.label}
            </Ariakit.Tab>
          ))}
        </Ariakit.TabList>
        {items.map((item) =>
          item.content === undefined ? null : (
            <Ariakit.TabPanel key={item.id} tabId={item.id} data-slot="tabs-content">
              {item.content}
            </Ariakit.TabPanel>
          ),
        )}
      </div>
    </Ariakit.TabProvider>
  );
}

export function Collapsible({
  trigger,
  children,
  defaultOpen = false,
  open,
  onOpenChange,
  className,
}: {
  trigger: ReactNode;
  children: ReactNode;
  defaultOpen?: boolean;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  className?: string;
}) {
  return (
    <Ariakit.DisclosureProvider defaultOpen={defaultOpen} open={open} setOpen={onOpenChange}>
      <div data-slot="collapsible" className={className}>
        <Ariakit.Disclosure className="group flex w-full items-center justify-between gap-2 text-left text-sm font-medium">
          {trigger}
          <ChevronDownIcon className="size-4 transition-transform group-aria-expanded:rotate-180" />
        </Ariakit.Disclosure>
        <Ariakit.DisclosureContent data-slot="collapsible-content">{children}</Ariakit.DisclosureContent>
      </div>
    </Ariakit.DisclosureProvider>
  );
}

export function Accordion({
  items,
  multiple = false,
  className,
}: {
  items: { id: string; title: ReactNode; content: ReactNode }[];
  multiple?: boolean;
  className?: string;
}) {
  const [open, setOpen] = useState<string[]>([]);
  const toggle = (id: string, next: boolean) =>
    setOpen((current) => (next ? (multiple ? [...current, id] : [id]) : current.filter((entry) => entry !== id)));
  return (
    <div data-slot="accordion" className={cn("divide-y", className)}>
      {items.map((item) => (
        <Collapsible key={item.id} trigger={item.title} open={open.includes(item.id)} onOpenChange={(next) => toggle(item.id, next)} className="py-3">
          <div className="pt-2 text-sm">{item.content}</div>
        </Collapsible>
      ))}
    </div>
  );
}

export function Table({ className, compact = false, ...props }: TableHTMLAttributes<HTMLTableElement> & { compact?: boolean }) {
  return (
    <div data-slot="table-container" className="relative w-full overflow-x-auto">
      <table
        data-slot="table"
        data-compact={compact || undefined}
        className={cn("w-full caption-bottom text-sm [&_td]:px-2 [&_th]:px-2", compact ? "[&_td]:py-1 [&_th]:h-8" : "[&_td]:py-2 [&_th]:h-10", className)}
        {...props}
      />
    </div>
  );
}

export function TableHead({ className, ...props }: ThHTMLAttributes<HTMLTableCellElement>) {
  return <th data-slot="table-head" className={cn("text-left align-middle font-medium text-muted-foreground", className)} {...props} />;
}

export function TableCell({ className, ...props }: TdHTMLAttributes<HTMLTableCellElement>) {
  return <td data-slot="table-cell" className={cn("align-middle", className)} {...props} />;
}

export function TableRow({ className, ...props }: HTMLAttributes<HTMLTableRowElement>) {
  return <tr data-slot="table-row" className={cn("border-b transition-colors hover:bg-muted/50 data-[state=selected]:bg-muted", className)} {...props} />;
}
