// Alerts and empty states: messages that sit inside a screen rather than over it.
import type { HTMLAttributes, ReactNode } from "react";
import { cn } from "../cn";
import { Button } from "./button";
import { accessRefusal, asSentence, classify, formMessage, offersRetry } from "@/notify/errors";
import { LinkedText } from "@/notify/screen-links";

export type AlertVariant = "default" | "destructive" | "warning" | "success" | "info";

const ALERT_VARIANTS: Record<AlertVariant, string> = {
  default: "bg-card text-card-foreground",
  destructive: "border-destructive/40 text-destructive bg-destructive/5",
  warning: "border-amber-500/40 bg-amber-50 text-amber-900 dark:bg-amber-950/30 dark:text-amber-100",
  success: "border-emerald-500/40 bg-emerald-50 text-emerald-900 dark:bg-emerald-950/30 dark:text-emerald-100",
  info: "border-sky-500/40 bg-sky-50 text-sky-900 dark:bg-sky-950/30 dark:text-sky-100",
};

export function Alert({
  className,
  variant = "default",
  ...props
}: HTMLAttributes<HTMLDivElement> & { variant?: AlertVariant }) {
  return (
    <div
      role="alert"
      data-slot="alert"
      data-variant={variant}
      className={cn(
        "relative grid w-full grid-cols-[0_1fr] items-start gap-y-0.5 rounded-lg border px-4 py-3 text-sm has-[>svg]:grid-cols-[1rem_1fr] has-[>svg]:gap-x-3",
        ALERT_VARIANTS[variant],
        className,
      )}
      {...props}
    />
  );
}

export function AlertTitle({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return <div data-slot="alert-title" className={cn("col-start-2 font-medium", className)} {...props} />;
}

export function AlertDescription({ className, children, ...props }: HTMLAttributes<HTMLDivElement>) {
  return (
    <div data-slot="alert-description" className={cn("col-start-2 text-sm opacity-90", className)} {...props}>
      <LinkedText>{children}</LinkedText>
    </div>
  );
}

export function AlertAction({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return <div data-slot="alert-action" className={cn("col-start-2 mt-2 flex gap-2", className)} {...props} />;
}

/** A read that failed, said in the screen's words, with one way to ask again. */
export const ACCESS_NEEDED = "You need access to see this";

// A refusal's own words ("Exit not found."), which name what was refused; the general
// wording of its kind when it has none.
function refusalSentence(error: unknown): ReactNode {
  const own = error instanceof Error ? error.message.trim() : "";
  if (!own) return formMessage(error);
  return /[.!?]$/.test(own) ? own : `${own}.`;
}

/**
 * A read that failed, with "Try again". The failure is always given: a refusal
 * for want of access says that access is needed, and any other that no retry
 * could turn round (not found, a feature off) says why, both with nothing to
 * retry; a network or storage failure keeps the retry.
 */
export function RetryAlert({
  title,
  description,
  onRetry,
  error,
}: {
  title: ReactNode;
  description?: ReactNode;
  onRetry: () => void;
  error: unknown;
}) {
  const given = error !== undefined && error !== null;
  const refused = given ? accessRefusal(error) : null;
  if (refused !== null) {
    return (
      <Alert>
        <AlertTitle>{ACCESS_NEEDED}</AlertTitle>
        <AlertDescription>{refused}</AlertDescription>
      </Alert>
    );
  }
  if (given && !offersRetry(error, classify(error))) {
    return (
      <Alert variant="destructive">
        <AlertTitle>{title}</AlertTitle>
        <AlertDescription>{description ?? refusalSentence(error)}</AlertDescription>
      </Alert>
    );
  }
  return (
    <Alert variant="destructive">
      <AlertTitle>{title}</AlertTitle>
      {description && <AlertDescription>{description}</AlertDescription>}
      <AlertAction>
        <Button size="sm" variant="outline" onClick={onRetry}>
          Try again
        </Button>
      </AlertAction>
    </Alert>
  );
}

export interface EmptyStateProps {
  icon?: ReactNode;
  art?: ReactNode;
  title: ReactNode;
  description?: ReactNode;
  action?: ReactNode;
  secondaryAction?: ReactNode;
  children?: ReactNode;
  bordered?: boolean;
  size?: "default" | "sm";
  className?: string;
}

export function EmptyState({
  icon,
  art,
  title,
  description,
  action,
  secondaryAction,
  children,
  bordered = false,
  size = "default",
  className,
}: EmptyStateProps) {
  const small = size === "sm";
  return (
    <div
      data-slot="empty-state"
      className={cn(
        "flex flex-col items-center justify-center text-center",
        small ? "gap-2 p-4" : "gap-4 p-8",
        bordered && "rounded-lg border border-dashed",
        className,
      )}
    >
      {art ??
        (icon && (
          <div
            data-slot="empty-state-icon"
            className={cn("flex items-center justify-center rounded-full bg-muted text-muted-foreground", small ? "size-8" : "size-12")}
          >
            {icon}
          </div>
        ))}
      <div className="flex max-w-sm flex-col gap-1">
        <div data-slot="empty-state-title" className={cn("font-medium", small ? "text-sm" : "text-base")}>
          {title}
        </div>
        {description && (
          <div className="text-sm text-muted-foreground">
            <LinkedText>{description}</LinkedText>
          </div>
        )}
      </div>
      {children}
      {(action || secondaryAction) && (
        <div className="flex flex-wrap items-center justify-center gap-2">
          {action}
          {secondaryAction}
        </div>
      )}
    </div>
  );
}

// The engine's refusal of a write, above the fields of the dialog or sheet that
// made it; nothing while there is none.
export function RefusalAlert({ refusal }: { refusal?: string | null }) {
  if (!refusal) return null;
  return (
    <Alert variant="destructive" data-slot="refusal">
      <AlertDescription>{asSentence(refusal)}</AlertDescription>
    </Alert>
  );
}
