// Badges: short status labels; one with help explains itself in a tooltip.
import type { HTMLAttributes, ReactNode } from "react";
import { cn } from "../cn";
import { Tooltip } from "../overlays/tooltip";

export type BadgeVariant = "default" | "secondary" | "destructive" | "success" | "warning" | "info" | "outline" | "ghost" | "link";

const VARIANTS: Record<BadgeVariant, string> = {
  default: "border-transparent bg-primary text-primary-foreground",
  secondary: "border-transparent bg-secondary text-secondary-foreground",
  destructive: "border-transparent bg-destructive text-white",
  success: "border-transparent bg-emerald-100 text-emerald-900 dark:bg-emerald-900/40 dark:text-emerald-100",
  warning: "border-transparent bg-amber-100 text-amber-900 dark:bg-amber-900/40 dark:text-amber-100",
  info: "border-transparent bg-sky-100 text-sky-900 dark:bg-sky-900/40 dark:text-sky-100",
  outline: "text-foreground",
  ghost: "border-transparent hover:bg-accent",
  link: "border-transparent text-primary underline-offset-4 hover:underline",
};

export interface BadgeProps extends HTMLAttributes<HTMLSpanElement> {
  variant?: BadgeVariant;
  help?: ReactNode;
}

export function Badge({ variant = "default", help, className, ...props }: BadgeProps) {
  const badge = (
    <span
      data-slot="badge"
      data-variant={variant}
      tabIndex={help ? 0 : undefined}
      className={cn(
        "inline-flex w-fit shrink-0 items-center justify-center gap-1 whitespace-nowrap rounded-md border px-2 py-0.5 text-xs font-medium",
        VARIANTS[variant],
        help ? "cursor-help" : undefined,
        className,
      )}
      {...props}
    />
  );
  return help ? <Tooltip content={help}>{badge}</Tooltip> : badge;
}
