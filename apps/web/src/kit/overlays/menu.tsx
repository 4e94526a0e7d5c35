// Dropdown menus and popovers, positioned next to their trigger.
import * as Ariakit from "@ariakit/react";
import type { HTMLAttributes, ReactElement, ReactNode } from "react";
import { cn } from "../cn";
import { CheckIcon } from "../icons";
import { FLOATING, FLOATING_LIST } from "./floating";
import { useLeaveByTab } from "./leave-by-tab";

const PANEL = cn(FLOATING_LIST, "min-w-[8rem] rounded-md border bg-popover p-1 text-popover-foreground shadow-md outline-none");

export function DropdownMenu({
  children,
  open,
  onOpenChange,
  placement = "bottom-end",
}: {
  children: ReactNode;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  placement?: Ariakit.MenuProviderProps["placement"];
}) {
  return (
    <Ariakit.MenuProvider open={open} setOpen={onOpenChange} placement={placement}>
      {children}
    </Ariakit.MenuProvider>
  );
}

export function DropdownMenuTrigger({ children }: { children: ReactNode }) {
  return <Ariakit.MenuButton render={children as ReactElement} />;
}

export function DropdownMenuContent({ className, children, ...props }: { className?: string; children: ReactNode; "aria-label"?: string }) {
  const leaveByTab = useLeaveByTab("list");
  return (
    <Ariakit.Menu {...FLOATING} unmountOnHide data-slot="dropdown-menu-content" className={cn(PANEL, className)} {...props} onKeyDown={leaveByTab}>
      {children}
    </Ariakit.Menu>
  );
}

const ITEM =
  "relative flex cursor-default select-none items-center gap-2 rounded-sm px-2 py-1.5 text-sm outline-none data-[active-item]:bg-accent data-[active-item]:text-accent-foreground aria-disabled:pointer-events-none aria-disabled:opacity-50";

export function DropdownMenuItem({
  className,
  onSelect,
  disabled,
  destructive,
  hideOnClick,
  children,
}: {
  className?: string;
  onSelect?: () => void;
  disabled?: boolean;
  destructive?: boolean;
  hideOnClick?: boolean;
  children: ReactNode;
}) {
  return (
    <Ariakit.MenuItem
      data-slot="dropdown-menu-item"
      disabled={disabled}
      hideOnClick={hideOnClick}
      onClick={onSelect}
      className={cn(ITEM, destructive && "text-destructive", className)}
    >
      {children}
    </Ariakit.MenuItem>
  );
}

function CheckableItem({
  role,
  checked,
  onSelect,
  disabled,
  children,
}: {
  role: "menuitemcheckbox" | "menuitemradio";
  checked: boolean;
  onSelect: () => void;
  disabled?: boolean;
  children: ReactNode;
}) {
  return (
    <Ariakit.MenuItem
      role={role}
      aria-checked={checked}
      hideOnClick={false}
      disabled={disabled}
      onClick={onSelect}
      data-slot="dropdown-menu-checkable-item"
      className={cn(ITEM, "pl-8")}
    >
      <span className="absolute left-2 flex size-4 items-center justify-center">{checked && <CheckIcon />}</span>
      {children}
    </Ariakit.MenuItem>
  );
}

export function DropdownMenuCheckboxItem(props: {
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
  disabled?: boolean;
  children: ReactNode;
}) {
  return (
    <CheckableItem role="menuitemcheckbox" checked={props.checked} disabled={props.disabled} onSelect={() => props.onCheckedChange(!props.checked)}>
      {props.children}
    </CheckableItem>
  );
}

export function DropdownMenuRadioItem(props: { checked: boolean; onSelect: () => void; disabled?: boolean; children: ReactNode }) {
  return (
    <CheckableItem role="menuitemradio" checked={props.checked} disabled={props.disabled} onSelect={props.onSelect}>
      {props.children}
    </CheckableItem>
  );
}

export function DropdownMenuGroup({ label, children }: { label?: ReactNode; children: ReactNode }) {
  return (
    <Ariakit.MenuGroup data-slot="dropdown-menu-group">
      {label && <Ariakit.MenuGroupLabel className="px-2 py-1.5 text-xs font-medium text-muted-foreground">{label}</Ariakit.MenuGroupLabel>}
      {children}
    </Ariakit.MenuGroup>
  );
}

export function DropdownMenuSeparator({ className }: { className?: string }) {
  return <Ariakit.MenuSeparator data-slot="dropdown-menu-separator" className={cn("-mx-1 my-1 h-px border-0 bg-border", className)} />;
}

export function DropdownMenuLabel({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return <div data-slot="dropdown-menu-label" className={cn("px-2 py-1.5 text-sm font-medium", className)} {...props} />;
}

export function Popover({
  children,
  open,
  onOpenChange,
  placement = "bottom-start",
}: {
  children: ReactNode;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  placement?: Ariakit.PopoverProviderProps["placement"];
}) {
  return (
    <Ariakit.PopoverProvider open={open} setOpen={onOpenChange} placement={placement}>
      {children}
    </Ariakit.PopoverProvider>
  );
}

export function PopoverTrigger({ children }: { children: ReactNode }) {
  return <Ariakit.PopoverDisclosure render={children as ReactElement} />;
}

export function PopoverContent({
  className,
  children,
  ...props
}: {
  className?: string;
  children: ReactNode;
  "aria-label"?: string;
  onFocusVisible?: never;
}) {
  const leaveByTab = useLeaveByTab("panel");
  return (
    <Ariakit.Popover {...FLOATING} unmountOnHide data-slot="popover-content" className={cn(PANEL, "p-4", className)} {...props} onKeyDown={leaveByTab}>
      {children}
    </Ariakit.Popover>
  );
}
