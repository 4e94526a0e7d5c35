// Tooltips: a small dark label next to its anchor, shown after a short delay on hover or
// focus. Disabled controls get a focusable wrapper so their reason can still be read.
import * as Ariakit from "@ariakit/react";
import { isValidElement, type ReactElement, type ReactNode } from "react";
import { cn } from "../cn";

export type TooltipSide = "top" | "bottom" | "left" | "right";
export type TooltipAlign = "start" | "center" | "end";

export interface TooltipProps {
  content: ReactNode;
  children: ReactNode;
  delay?: number;
  side?: TooltipSide;
  sideOffset?: number;
  align?: TooltipAlign;
  className?: string;
}

function placement(side: TooltipSide, align: TooltipAlign): Ariakit.TooltipProviderProps["placement"] {
  return align === "center" ? side : `${side}-${align}`;
}

export function Tooltip({
  content,
  children,
  delay = 300,
  side = "top",
  sideOffset = 4,
  align = "center",
  className,
}: TooltipProps) {
  const anchor = isValidElement(children) ? (children as ReactElement) : <span>{children}</span>;
  return (
    <Ariakit.TooltipProvider showTimeout={delay} placement={placement(side, align)}>
      <Ariakit.TooltipAnchor render={anchor} />
      <Ariakit.Tooltip
        gutter={sideOffset}
        unmountOnHide
        data-slot="tooltip"
        className={cn(
          "z-50 max-w-xs rounded-md bg-foreground px-3 py-1.5 text-xs text-background shadow-md",
          className,
        )}
      >
        <Ariakit.TooltipArrow className="fill-foreground" />
        {content}
      </Ariakit.Tooltip>
    </Ariakit.TooltipProvider>
  );
}

export interface TipProps {
  content?: ReactNode;
  side?: TooltipSide;
  /** The wrapped element is disabled: it takes no pointer or focus events of its own. */
  disabled?: boolean;
  children: ReactNode;
}

export function Tip({ content, side, disabled = false, children }: TipProps) {
  if (content === undefined || content === null || content === "") return <>{children}</>;
  const anchor = disabled ? (
    <span tabIndex={0} data-slot="tip-wrapper" className="inline-flex cursor-not-allowed [&>*]:pointer-events-none">
      {children}
    </span>
  ) : (
    children
  );
  return (
    <Tooltip content={content} side={side}>
      {anchor}
    </Tooltip>
  );
}

export function DisabledReason({
  reason,
  disabled,
  children,
}: {
  reason?: ReactNode;
  disabled: boolean;
  children: ReactNode;
}) {
  if (!disabled || !reason) return <>{children}</>;
  return (
    <Tip content={reason} disabled>
      {children}
    </Tip>
  );
}

export function HelpText({ help, children, className }: { help: ReactNode; children: ReactNode; className?: string }) {
  return (
    <Tooltip content={help}>
      <span
        tabIndex={0}
        data-slot="help-text"
        className={cn("cursor-help underline decoration-dotted underline-offset-4", className)}
      >
        {children}
      </span>
    </Tooltip>
  );
}
