// Matching of typed searches against picker options: accents and case never matter, and
// every typed word must occur somewhere in the option's label, description or keywords.
import type { ReactNode } from "react";

export interface PickerOption {
  value: string;
  label: string;
  description?: string;
  keywords?: readonly string[];
  icon?: ReactNode;
  disabled?: boolean;
}

export interface PickerGroup {
  label: string;
  options: PickerOption[];
}

export type PickerOptions = PickerOption[] | PickerGroup[];

export function foldForSearch(text: string): string {
  return text.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();
}

export function optionMatches(option: PickerOption, query: string): boolean {
  const words = foldForSearch(query).split(/\s+/).filter(Boolean);
  if (words.length === 0) return true;
  const haystack = foldForSearch([option.label, option.description ?? "", ...(option.keywords ?? [])].join(" "));
  return words.every((word) => haystack.includes(word));
}

export function isGrouped(options: PickerOptions): options is PickerGroup[] {
  return options.length > 0 && "options" in options[0]!;
}

export function asGroups(options: PickerOptions): { label: string | null; options: PickerOption[] }[] {
  return isGrouped(options) ? options : [{ label: null, options }];
}

export function allOptions(options: PickerOptions): PickerOption[] {
  return asGroups(options).flatMap((group) => group.options);
}

export function filterGroups(options: PickerOptions, query: string) {
  return asGroups(options)
    .map((group) => ({ ...group, options: group.options.filter((option) => optionMatches(option, query)) }))
    .filter((group) => group.options.length > 0);
}

/** The one enabled option whose label is exactly what was typed, accents, case and spacing aside. */
export function optionNamed(options: PickerOptions, typed: string): PickerOption | undefined {
  const name = foldForSearch(typed).trim().replace(/\s+/g, " ");
  if (name === "") return undefined;
  const named = allOptions(options).filter(
    (option) => !option.disabled && foldForSearch(option.label).trim().replace(/\s+/g, " ") === name,
  );
  return named.length === 1 ? named[0] : undefined;
}
