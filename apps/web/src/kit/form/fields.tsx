// The field components screens pick by name inside `AppField`: each binds one control to
// the field's value and metadata through the shared field shell.
import { useStore } from "@tanstack/react-form";
import { useState, type HTMLAttributes, type ReactNode } from "react";
import { cn } from "../cn";
import { unreadableAmountMessage } from "../field-money";
import { ComboboxPicker } from "../pickers/combobox-picker";
import { DatePicker, type DatePreset } from "../pickers/date-picker";
import type { PickerOptions } from "../pickers/search";
import { Select, type SelectItem } from "../pickers/select";
import { Checkbox, Input, InputGroup, InputGroupAddon, Switch, Textarea } from "../ui/controls";
import { useFieldContext } from "./context";
import { FieldShell, PARSE_SLOT, useFieldShell, type BaseFieldProps } from "./field-shell";

export interface TextFieldProps extends BaseFieldProps {
  type?: string;
  placeholder?: string;
  inputMode?: HTMLAttributes<HTMLInputElement>["inputMode"];
  autoComplete?: string;
  autoFocus?: boolean;
  maxLength?: number;
  readOnly?: boolean;
  prefix?: ReactNode;
  suffix?: ReactNode;
  /** Entering the field selects its text: for a value usually replaced, such as a quantity of 1. */
  selectOnFocus?: boolean;
}

/** What a field shows once its text is as long as it may be: the input cuts the rest without a word. */
export function limitReached(maxLength: number): string {
  return `At most ${maxLength.toLocaleString("en")} characters: anything longer is cut.`;
}

// A field at its length limit says so under it, beside any description of its own.
function withLimit<P extends BaseFieldProps & { maxLength?: number }>(props: P, value: string): P {
  if (props.maxLength === undefined || value.length < props.maxLength) return props;
  const note = <span aria-live="polite">{limitReached(props.maxLength)}</span>;
  return {
    ...props,
    description: props.description ? (
      <>
        {props.description} {note}
      </>
    ) : (
      note
    ),
  };
}

export function TextField(given: TextFieldProps) {
  const field = useFieldContext<string | null | undefined>();
  const value = useStore(field.store, (state) => state.value) ?? "";
  const props = withLimit(given, value);
  const shell = useFieldShell(props);
  const input = (
    <Input
      {...shell.control}
      type={props.type ?? "text"}
      value={value}
      placeholder={props.placeholder}
      inputMode={props.inputMode}
      autoComplete={props.autoComplete}
      autoFocus={props.autoFocus}
      maxLength={props.maxLength}
      readOnly={props.readOnly}
      {...(props.selectOnFocus !== undefined ? { selectOnFocus: props.selectOnFocus } : {})}
      onChange={(event) => field.handleChange(event.target.value)}
    />
  );
  return (
    <FieldShell shell={shell} props={props}>
      {props.prefix || props.suffix ? (
        <InputGroup>
          {props.prefix && <InputGroupAddon>{props.prefix}</InputGroupAddon>}
          {input}
          {props.suffix && <InputGroupAddon>{props.suffix}</InputGroupAddon>}
        </InputGroup>
      ) : (
        input
      )}
    </FieldShell>
  );
}

export interface TextareaFieldProps extends BaseFieldProps {
  placeholder?: string;
  rows?: number;
  maxLength?: number;
}

export function TextareaField(given: TextareaFieldProps) {
  const field = useFieldContext<string | null | undefined>();
  const value = useStore(field.store, (state) => state.value) ?? "";
  const props = withLimit(given, value);
  const shell = useFieldShell(props);
  return (
    <FieldShell shell={shell} props={props}>
      <Textarea
        {...shell.control}
        value={value}
        rows={props.rows ?? 3}
        placeholder={props.placeholder}
        maxLength={props.maxLength}
        onChange={(event) => field.handleChange(event.target.value)}
      />
    </FieldShell>
  );
}

export const DEFAULT_MONEY_INVALID = "Enter an amount like 1,500 or 1,500.50";

export interface MoneyFieldProps extends BaseFieldProps {
  parse: (text: string) => number | null;
  format: (minor: number) => string;
  currency?: ReactNode;
  placeholder?: string;
  invalidMessage?: string;
  autoFocus?: boolean;
}


export function MoneyField(props: MoneyFieldProps) {
  const shell = useFieldShell(props);
  const field = useFieldContext<number | null>();
  const value = useStore(field.store, (state) => state.value);
  const { parse, format } = props;
  const [text, setText] = useState(() => (value === null || value === undefined ? "" : format(value)));
  const [shownValue, setShownValue] = useState(value);

  // A value set by the screen (a reset, a filled-in amount) is shown, unless what the
  // person typed already reads as that value.
  if (value !== shownValue) {
    setShownValue(value);
    const typed = text.trim() === "" ? null : parse(text);
    const current = value ?? null;
    if (typed !== current) setText(current === null ? "" : format(current));
  }

  const setParseError = (message: string | undefined) =>
    field.setMeta((meta) => ({ ...meta, errorMap: { ...meta.errorMap, [PARSE_SLOT]: message } }));

  const onChange = (next: string) => {
    setText(next);
    if (next.trim() === "") {
      field.handleChange(null);
      setParseError(undefined);
      return;
    }
    const parsed = parse(next);
    field.handleChange(parsed);
    setParseError(parsed === null ? unreadableAmountMessage(next, props.invalidMessage ?? DEFAULT_MONEY_INVALID, format) : undefined);
  };

  const onBlur = () => {
    const parsed = text.trim() === "" ? null : parse(text);
    if (parsed !== null) setText(format(parsed));
    field.handleBlur();
  };

  const input = (
    <Input
      {...shell.control}
      onBlur={onBlur}
      value={text}
      placeholder={props.placeholder ?? "0.00"}
      inputMode="decimal"
      autoComplete="off"
      enterKeyHint="next"
      autoFocus={props.autoFocus}
      className="text-right tabular-nums"
      onChange={(event) => onChange(event.target.value)}
    />
  );
  return (
    <FieldShell shell={shell} props={props}>
      {props.currency ? (
        <InputGroup>
          <InputGroupAddon>{props.currency}</InputGroupAddon>
          {input}
        </InputGroup>
      ) : (
        input
      )}
    </FieldShell>
  );
}

export interface SelectFieldProps extends BaseFieldProps {
  options: SelectItem[];
  placeholder?: string;
}

export function SelectField(props: SelectFieldProps) {
  const shell = useFieldShell(props);
  const field = useFieldContext<string | null | undefined>();
  const value = useStore(field.store, (state) => state.value) ?? "";
  const { name: _name, ...control } = shell.control;
  return (
    <FieldShell shell={shell} props={props}>
      <Select {...control} items={props.options} value={value} placeholder={props.placeholder} onValueChange={(next) => field.handleChange(next)} />
    </FieldShell>
  );
}

export interface ComboboxFieldProps extends BaseFieldProps {
  options: PickerOptions;
  placeholder?: string;
  searchPlaceholder?: string;
  emptyText?: string;
  title?: string;
  mode?: "auto" | "drawer" | "inline";
}

export function ComboboxField(props: ComboboxFieldProps) {
  const shell = useFieldShell(props);
  const field = useFieldContext<string | null | undefined>();
  const value = useStore(field.store, (state) => state.value) || null;
  const { name: _name, ...control } = shell.control;
  return (
    <FieldShell shell={shell} props={props}>
      <ComboboxPicker
        {...control}
        options={props.options}
        value={value}
        onValueChange={(next) => field.handleChange(next ?? "")}
        placeholder={props.placeholder}
        searchPlaceholder={props.searchPlaceholder}
        emptyText={props.emptyText}
        title={props.title ?? (typeof props.label === "string" ? props.label : undefined)}
        mode={props.mode}
      />
    </FieldShell>
  );
}

export interface DateFieldProps extends BaseFieldProps {
  min?: string;
  max?: string;
  presets?: DatePreset[];
  formatDate?: (date: string) => string;
}

export function DateField(props: DateFieldProps) {
  const shell = useFieldShell(props);
  const field = useFieldContext<string | null | undefined>();
  const value = useStore(field.store, (state) => state.value) ?? "";
  const { name: _name, ...control } = shell.control;
  return (
    <FieldShell shell={shell} props={props}>
      <DatePicker
        {...control}
        value={value}
        onValueChange={(next) => field.handleChange(next ?? "")}
        min={props.min}
        max={props.max}
        presets={props.presets}
        formatDate={props.formatDate}
      />
    </FieldShell>
  );
}

export function CheckboxField(props: BaseFieldProps) {
  const shell = useFieldShell(props);
  const field = useFieldContext<boolean>();
  const value = !!useStore(field.store, (state) => state.value);
  return (
    <FieldShell shell={shell} props={props} orientation="horizontal" labelAfter={false}>
      <Checkbox
        {...shell.control}
        checked={value}
        onCheckedChange={(checked) => {
          field.handleChange(checked);
          field.handleBlur();
        }}
      />
    </FieldShell>
  );
}

export function SwitchField(props: BaseFieldProps) {
  const shell = useFieldShell(props);
  const field = useFieldContext<boolean>();
  const value = !!useStore(field.store, (state) => state.value);
  const { name: _name, ...control } = shell.control;
  return (
    <FieldShell shell={shell} props={props} orientation="horizontal" labelAfter>
      <Switch
        {...control}
        checked={value}
        onCheckedChange={(checked) => {
          field.handleChange(checked);
          field.handleBlur();
        }}
      />
    </FieldShell>
  );
}

export interface ChoiceOption {
  value: string;
  label: ReactNode;
  icon?: ReactNode;
  disabled?: boolean;
}

export interface ChoiceFieldProps extends BaseFieldProps {
  options: ChoiceOption[];
  size?: "default" | "lg";
}

/** A row of pill-shaped radio buttons; the chosen pill is filled. */
export function ChoiceField(props: ChoiceFieldProps) {
  const shell = useFieldShell(props);
  const field = useFieldContext<string | null | undefined>();
  const value = useStore(field.store, (state) => state.value) ?? "";
  return (
    <FieldShell shell={shell} props={props}>
      <div
        role="radiogroup"
        id={shell.id}
        aria-labelledby={shell.control["aria-labelledby"]}
        aria-describedby={shell.control["aria-describedby"]}
        aria-invalid={shell.control["aria-invalid"]}
        className="flex flex-wrap gap-2"
      >
        {props.options.map((option) => (
          <label
            key={option.value}
            className={cn(
              "inline-flex min-h-9 cursor-pointer items-center gap-1.5 rounded-full border px-4 text-sm font-medium transition-colors pointer-coarse:min-h-11 has-[:checked]:border-primary has-[:checked]:bg-primary has-[:checked]:text-primary-foreground has-[:disabled]:cursor-not-allowed has-[:disabled]:opacity-50 has-[:focus-visible]:ring-2 has-[:focus-visible]:ring-ring",
              props.size === "lg" && "min-h-11 px-5 text-base",
            )}
          >
            <input
              type="radio"
              className="sr-only"
              name={shell.id}
              value={option.value}
              checked={value === option.value}
              disabled={props.disabled || option.disabled}
              onChange={() => {
                field.handleChange(option.value);
                field.handleBlur();
              }}
            />
            {option.icon}
            {option.label}
          </label>
        ))}
      </div>
    </FieldShell>
  );
}
