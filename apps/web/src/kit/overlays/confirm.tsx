// Confirmations: a dialog with cancel and confirm that waits for the confirmed action,
// and the promise-based `useConfirm` for code that asks a question and awaits the answer.
import { useCallback, useRef, useState, type ReactNode } from "react";
import { cn } from "../cn";
import { Button } from "../ui/button";
import { Spinner } from "../ui/loading";
import { ResponsiveDialog } from "./dialog";
import { useMethodsAllowed } from "./gate";

/** `false` keeps the dialog open (the caller showed why); a promise is waited for. */
export type ConfirmResult = void | false | Promise<unknown>;

export interface ConfirmDialogProps {
  trigger?: ReactNode;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  onConfirm?: () => ConfirmResult;
  title: ReactNode;
  description?: ReactNode;
  confirmLabel?: ReactNode;
  cancelLabel?: ReactNode;
  destructive?: boolean;
  icon?: ReactNode;
  confirmDisabled?: boolean;
  children?: ReactNode;
}

export function ConfirmDialog({
  trigger,
  open: openProp,
  onOpenChange,
  onConfirm,
  title,
  description,
  confirmLabel = "Confirm",
  cancelLabel = "Go back",
  destructive = false,
  icon,
  confirmDisabled = false,
  children,
}: ConfirmDialogProps) {
  const [ownOpen, setOwnOpen] = useState(false);
  const [pending, setPending] = useState(false);
  const open = openProp ?? ownOpen;
  const setOpen = (next: boolean) => {
    if (pending && !next) return;
    if (openProp === undefined) setOwnOpen(next);
    onOpenChange?.(next);
  };

  const confirm = async () => {
    const result = onConfirm?.();
    if (result === false) return;
    if (result instanceof Promise) {
      setPending(true);
      try {
        await result;
      } catch {
        // The caller reports its own failure; the question stays open to try again.
        setPending(false);
        return;
      }
      setPending(false);
    }
    if (openProp === undefined) setOwnOpen(false);
    onOpenChange?.(false);
  };

  return (
    <ResponsiveDialog
      open={open}
      onOpenChange={setOpen}
      trigger={trigger}
      dismissible={!pending}
      title={
        <span className="flex items-center gap-3">
          {icon && (
            <span
              data-slot="confirm-icon"
              className={cn(
                "flex size-9 shrink-0 items-center justify-center rounded-full bg-muted",
                destructive && "bg-destructive/10 text-destructive",
              )}
            >
              {icon}
            </span>
          )}
          {title}
        </span>
      }
      description={description}
      footer={
        <>
          <Button variant="outline" disabled={pending} onClick={() => setOpen(false)}>
            {cancelLabel}
          </Button>
          <Button
            variant={destructive ? "destructive" : "default"}
            disabled={pending || confirmDisabled}
            aria-busy={pending || undefined}
            onClick={() => void confirm()}
          >
            {pending && <Spinner decorative />}
            {confirmLabel}
          </Button>
        </>
      }
    >
      {children}
    </ResponsiveDialog>
  );
}

export interface GatedConfirmDialogProps extends ConfirmDialogProps {
  /** The engine method(s) the confirmed action calls. */
  method: string | readonly string[];
}

/** A confirmation that cannot be confirmed offline or without the grant for its method. */
export function GatedConfirmDialog({ method, confirmDisabled, ...props }: GatedConfirmDialogProps) {
  const allowed = useMethodsAllowed(method);
  return <ConfirmDialog {...props} confirmDisabled={!!confirmDisabled || !allowed} />;
}

export type ConfirmOptions = Omit<ConfirmDialogProps, "trigger" | "open" | "onOpenChange" | "onConfirm" | "children"> & {
  children?: ReactNode;
  method?: string | readonly string[];
};

interface Question {
  options: ConfirmOptions;
  answer: (confirmed: boolean) => void;
}

/** `ask(options)` resolves true when confirmed, false when cancelled, dismissed or replaced. */
export function useConfirm(): { ask: (options: ConfirmOptions) => Promise<boolean>; element: ReactNode } {
  const [question, setQuestion] = useState<Question | null>(null);
  const current = useRef<Question | null>(null);

  const ask = useCallback((options: ConfirmOptions) => {
    current.current?.answer(false);
    return new Promise<boolean>((resolve) => {
      const next: Question = {
        options,
        answer: (confirmed) => {
          if (current.current === next) {
            current.current = null;
            setQuestion(null);
          }
          resolve(confirmed);
        },
      };
      current.current = next;
      setQuestion(next);
    });
  }, []);

  let element: ReactNode = null;
  if (question) {
    const { method, ...options } = question.options;
    const props: ConfirmDialogProps = {
      ...options,
      open: true,
      onOpenChange: (open) => !open && question.answer(false),
      onConfirm: () => question.answer(true),
    };
    element = method ? <GatedConfirmDialog {...props} method={method} /> : <ConfirmDialog {...props} />;
  }
  return { ask, element };
}
