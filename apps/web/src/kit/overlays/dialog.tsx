// Dialogs, bottom drawers and side sheets over the headless dialog primitive (focus trap,
// dismissal, portal). Below the medium breakpoint a responsive dialog becomes a drawer.
import * as Ariakit from "@ariakit/react";
import {
  useEffect,
  useId,
  useRef,
  useState,
  useSyncExternalStore,
  type HTMLAttributes,
  type MouseEvent as ReactMouseEvent,
  type PointerEvent as ReactPointerEvent,
  type ReactElement,
  type ReactNode,
} from "react";
import { cn } from "../cn";
import { Button } from "../ui/button";
import { CloseIcon } from "../icons";
import { BREAKPOINTS, useMinWidth } from "../use-min-width";
import { LinkedText } from "@/notify/screen-links";
import { UnsavedFormsOverlay, useOverlayUnsaved } from "../form/unsaved-forms";
import { loopTab } from "./tab-loop";

export interface OverlayRootProps {
  open?: boolean;
  defaultOpen?: boolean;
  onOpenChange?: (open: boolean) => void;
  children: ReactNode;
}

export function Dialog({ open, defaultOpen, onOpenChange, children }: OverlayRootProps) {
  return (
    <Ariakit.DialogProvider open={open} defaultOpen={defaultOpen} setOpen={onOpenChange}>
      {children}
    </Ariakit.DialogProvider>
  );
}

export function DialogTrigger({ children }: { children: ReactNode }) {
  return <Ariakit.DialogDisclosure render={children as ReactElement} />;
}

export function DialogClose({ children, className }: { children?: ReactNode; className?: string }) {
  return children ? (
    <Ariakit.DialogDismiss render={children as ReactElement} />
  ) : (
    <Ariakit.DialogDismiss className={className}>Close</Ariakit.DialogDismiss>
  );
}

const BACKDROP = "fixed inset-0 z-50 bg-black/50 transition-opacity";

interface ContentProps {
  className?: string;
  children: ReactNode;
  /** False while an action runs: escape, outside clicks and the close button do nothing. */
  dismissible?: boolean;
  /** False for a prompt that stands over another dialog: focus or a click elsewhere never closes it. */
  closeOnOutside?: boolean;
  showCloseButton?: boolean;
  autoFocusOnShow?: boolean;
  "aria-label"?: string;
}

function CloseButton({ disabled, onClick }: { disabled: boolean; onClick?: (event: ReactMouseEvent<HTMLButtonElement>) => void }) {
  return (
    <Ariakit.DialogDismiss
      aria-label="Close"
      disabled={disabled}
      {...(onClick ? { onClick } : {})}
      data-slot="dialog-close"
      className="absolute top-4 right-4 rounded-sm opacity-70 transition-opacity hover:opacity-100 focus-visible:ring-2 focus-visible:ring-ring disabled:pointer-events-none"
    >
      <CloseIcon />
    </Ariakit.DialogDismiss>
  );
}

// A prompt drawn at page level over whatever dialog asked for it (the proof that it's
// you, over the form whose save needs it) is outside that dialog's tree. A modal dialog
// makes everything outside itself inert each time it marks the page, and the one that
// asked may mark it again after the prompt opened (as when it mounts anew under load):
// every dialog therefore leaves such prompts, and their backdrops, out of that.
const OVER = "data-over-dialogs";

function promptsOver(own: Element | null): Element[] {
  return [...document.querySelectorAll(`[${OVER}]`)].flatMap((prompt) => {
    if (prompt === own) return [];
    const backdrop = prompt.id ? document.querySelector(`[data-backdrop="${CSS.escape(prompt.id)}"]`) : null;
    return backdrop ? [prompt, backdrop] : [prompt];
  });
}

export function DialogContent({
  className,
  children,
  dismissible = true,
  closeOnOutside = true,
  showCloseButton = true,
  over = false,
  ...rest
}: ContentProps & { over?: boolean }) {
  const own = useRef<HTMLDivElement>(null);
  return (
    <Ariakit.Dialog
      ref={own}
      getPersistentElements={() => promptsOver(own.current)}
      {...(over ? { [OVER]: "" } : {})}
      backdrop={<div className={cn(BACKDROP, over && "z-[60]")} data-slot="dialog-overlay" />}
      hideOnEscape={dismissible}
      hideOnInteractOutside={dismissible && closeOnOutside}
      unmountOnHide
      onKeyDown={loopTab}
      data-slot="dialog-content"
      className={cn(
        "fixed top-1/2 left-1/2 z-50 grid max-h-[calc(100vh-2rem)] w-full max-w-[calc(100%-2rem)] -translate-x-1/2 -translate-y-1/2 gap-4 overflow-y-auto rounded-lg border bg-background p-6 shadow-lg sm:max-w-md",
        // A prompt over other dialogs stays above them whichever was put on the page last.
        over && "z-[60]",
        className,
      )}
      {...rest}
    >
      {children}
      {showCloseButton && <CloseButton disabled={!dismissible} />}
    </Ariakit.Dialog>
  );
}

type DivProps = HTMLAttributes<HTMLDivElement>;

export function DialogHeader({ className, ...props }: DivProps) {
  return <div data-slot="dialog-header" className={cn("flex flex-col gap-2 text-center sm:text-left", className)} {...props} />;
}

export function DialogFooter({
  className,
  showCloseButton = false,
  children,
  ...props
}: DivProps & { showCloseButton?: boolean }) {
  return (
    <div
      data-slot="dialog-footer"
      className={cn("flex flex-col-reverse gap-2 sm:flex-row sm:justify-end", className)}
      {...props}
    >
      {children}
      {showCloseButton && (
        <Ariakit.DialogDismiss className="inline-flex h-9 items-center justify-center rounded-md border px-4 text-sm font-medium">
          Close
        </Ariakit.DialogDismiss>
      )}
    </div>
  );
}

export function DialogTitle({ className, ...props }: HTMLAttributes<HTMLHeadingElement>) {
  return <Ariakit.DialogHeading data-slot="dialog-title" className={cn("text-lg font-semibold leading-none", className)} {...props} />;
}

export function DialogDescription({ className, children, ...props }: HTMLAttributes<HTMLParagraphElement>) {
  return (
    <Ariakit.DialogDescription data-slot="dialog-description" className={cn("text-sm text-muted-foreground", className)} {...props}>
      <LinkedText>{children}</LinkedText>
    </Ariakit.DialogDescription>
  );
}

// Open drawers in opening order: each one in front shrinks those behind it.
let drawerStack: string[] = [];
const stackListeners = new Set<() => void>();
function setDrawerStack(next: string[]) {
  drawerStack = next;
  stackListeners.forEach((listener) => listener());
}
function useDrawersInFront(id: string, open: boolean): number {
  useEffect(() => {
    if (!open) return;
    setDrawerStack([...drawerStack, id]);
    return () => setDrawerStack(drawerStack.filter((entry) => entry !== id));
  }, [id, open]);
  const stack = useSyncExternalStore(
    (listener) => {
      stackListeners.add(listener);
      return () => stackListeners.delete(listener);
    },
    () => drawerStack,
  );
  const index = stack.indexOf(id);
  return index < 0 ? 0 : stack.length - 1 - index;
}

export type SwipeDirection = "down" | "up" | "left" | "right";

export interface DrawerContentProps extends ContentProps {
  swipeDirection?: SwipeDirection;
  /** Fractions of the viewport the drawer may rest at; the largest is where it opens. */
  snapPoints?: number[];
  modal?: boolean;
  showSwipeHandle?: boolean;
}

const DRAWER_EDGE: Record<SwipeDirection, string> = {
  down: "inset-x-0 bottom-0 max-h-[calc(100vh-6rem)] rounded-t-xl border-t",
  up: "inset-x-0 top-0 max-h-[calc(100vh-6rem)] rounded-b-xl border-b",
  left: "inset-y-0 left-0 w-3/4 border-r sm:max-w-sm",
  right: "inset-y-0 right-0 w-3/4 border-l sm:max-w-sm",
};

// Past this share of its size a released swipe closes the drawer.
const SWIPE_CLOSE_SHARE = 0.25;

function swipeOffset(direction: SwipeDirection, dx: number, dy: number): number {
  switch (direction) {
    case "down":
      return Math.max(0, dy);
    case "up":
      return Math.max(0, -dy);
    case "left":
      return Math.max(0, -dx);
    case "right":
      return Math.max(0, dx);
  }
}

function swipeTransform(direction: SwipeDirection, offset: number): string {
  const vertical = direction === "down" || direction === "up";
  const signed = direction === "down" || direction === "right" ? offset : -offset;
  return vertical ? `translateY(${signed}px)` : `translateX(${signed}px)`;
}

export function DrawerContent({
  className,
  children,
  dismissible = true,
  showCloseButton = false,
  swipeDirection = "down",
  snapPoints,
  modal = true,
  showSwipeHandle = true,
  ...rest
}: DrawerContentProps) {
  const store = Ariakit.useDialogContext();
  const open = Ariakit.useStoreState(store, "open") ?? false;
  const id = useId();
  const behind = useDrawersInFront(id, open);
  const panel = useRef<HTMLDivElement>(null);
  const start = useRef<{ x: number; y: number } | null>(null);
  const [offset, setOffset] = useState(0);
  // The panel's size along the swipe, measured as a swipe starts: render reads no refs.
  const [extent, setExtent] = useState(1);
  const vertical = swipeDirection === "down" || swipeDirection === "up";
  const size = () => (vertical ? panel.current?.offsetHeight : panel.current?.offsetWidth) || 1;

  const onPointerDown = (event: ReactPointerEvent) => {
    if (!dismissible || (event.target as HTMLElement).closest("input,textarea,select,button,a,[data-no-swipe]")) return;
    if ((panel.current?.querySelector("[data-slot=drawer-body]")?.scrollTop ?? 0) > 0) return;
    start.current = { x: event.clientX, y: event.clientY };
    setExtent(size());
  };
  const onPointerMove = (event: ReactPointerEvent) => {
    if (!start.current) return;
    setOffset(swipeOffset(swipeDirection, event.clientX - start.current.x, event.clientY - start.current.y));
  };
  const onPointerUp = () => {
    if (!start.current) return;
    start.current = null;
    if (offset > size() * SWIPE_CLOSE_SHARE) store?.hide();
    setOffset(0);
  };

  const shrink = behind > 0 ? `scale(${1 - 0.05 * behind}) translateY(-${behind}rem)` : "";
  const snap = snapPoints?.length ? Math.max(...snapPoints) : null;
  const fade = Math.max(0, 1 - offset / extent);
  return (
    <Ariakit.Dialog
      modal={modal}
      getPersistentElements={() => promptsOver(panel.current)}
      backdrop={modal ? <div className={BACKDROP} style={{ opacity: fade }} data-slot="drawer-overlay" /> : false}
      hideOnEscape={dismissible}
      hideOnInteractOutside={dismissible}
      unmountOnHide
      onKeyDown={modal ? loopTab : undefined}
      ref={panel}
      data-slot="drawer-content"
      data-direction={swipeDirection}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={onPointerUp}
      style={{
        transform: [shrink, offset ? swipeTransform(swipeDirection, offset) : ""].join(" ").trim() || undefined,
        transition: offset ? "none" : undefined,
        ...(snap && vertical ? { height: `${snap * 100}vh` } : {}),
      }}
      className={cn(
        "fixed z-50 flex flex-col bg-background shadow-lg transition-transform duration-300",
        DRAWER_EDGE[swipeDirection],
        className,
      )}
      {...rest}
    >
      {showSwipeHandle && vertical && (
        <div aria-hidden="true" className="mx-auto mt-3 h-1.5 w-12 shrink-0 rounded-full bg-muted" />
      )}
      {children}
      {showCloseButton && <CloseButton disabled={!dismissible} />}
    </Ariakit.Dialog>
  );
}

export const Drawer = Dialog;
export const DrawerTrigger = DialogTrigger;
export const DrawerClose = DialogClose;
export const DrawerTitle = DialogTitle;
export const DrawerDescription = DialogDescription;
export function DrawerHeader({ className, ...props }: DivProps) {
  return <div data-slot="drawer-header" className={cn("flex flex-col gap-1 p-4 text-left", className)} {...props} />;
}
export function DrawerBody({ className, ...props }: DivProps) {
  return <div data-slot="drawer-body" className={cn("min-h-0 flex-1 overflow-y-auto px-4", className)} {...props} />;
}
export function DrawerFooter({ className, ...props }: DivProps) {
  return (
    <div
      data-slot="drawer-footer"
      className={cn(
        "mt-auto flex flex-col gap-2 p-4 pb-[max(1rem,env(safe-area-inset-bottom))] [&_button]:min-h-11",
        className,
      )}
      {...props}
    />
  );
}

export type SheetSide = "right" | "left" | "top" | "bottom";

const SHEET_SIDE: Record<SheetSide, string> = {
  right: "inset-y-0 right-0 h-full w-3/4 border-l sm:max-w-sm",
  left: "inset-y-0 left-0 h-full w-3/4 border-r sm:max-w-sm",
  top: "inset-x-0 top-0 h-auto border-b",
  bottom: "inset-x-0 bottom-0 h-auto border-t",
};

export const Sheet = Dialog;
export const SheetTrigger = DialogTrigger;
export const SheetClose = DialogClose;
export const SheetTitle = DialogTitle;
export const SheetDescription = DialogDescription;

/**
 * A side sheet keeps its forms open after their own saves, so what was typed there
 * is no reason to ask: the sheet asks before Escape, a click outside or its close
 * button throws input away only while one of its forms holds input not yet saved.
 */
export function SheetContent({
  side = "right",
  showCloseButton = true,
  dismissible = true,
  className,
  children,
  ...rest
}: ContentProps & { side?: SheetSide }) {
  const store = Ariakit.useDialogContext();
  const { overlay, unsaved } = useOverlayUnsaved();
  const question = useLeaveQuestion();
  // Whether the sheet may close now; with unsaved input it asks, and closes on Leave.
  const closes = () => {
    if (!dismissible) return false;
    if (!unsaved) return true;
    question.ask(() => store?.hide());
    return false;
  };
  return (
    <Ariakit.Dialog
      backdrop={<div className={BACKDROP} data-slot="sheet-overlay" />}
      hideOnEscape={closes}
      hideOnInteractOutside={closes}
      unmountOnHide
      onKeyDown={loopTab}
      data-slot="sheet-content"
      data-side={side}
      className={cn("fixed z-50 flex flex-col gap-4 bg-background shadow-lg", SHEET_SIDE[side], className)}
      {...rest}
    >
      <UnsavedFormsOverlay value={overlay}>{children}</UnsavedFormsOverlay>
      {showCloseButton && <CloseButton disabled={!dismissible} onClick={(event) => !closes() && event.preventDefault()} />}
      {question.element}
    </Ariakit.Dialog>
  );
}

export interface ResponsiveDialogProps {
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  trigger?: ReactNode;
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
  footer?: ReactNode;
  /** Classes of the body. */
  className?: string;
  /** Classes of the centred dialog (a wider one, say). */
  desktopClassName?: string;
  dismissible?: boolean;
  /**
   * Whether the dialog holds input not yet saved, when its form knows (a kit form's
   * changes); otherwise anything typed into a form in it counts.
   */
  unsaved?: boolean;
}

/** The one question before unsaved input is thrown away, in the same words for every form and screen. */
export const LEAVE_WORDS = { title: "Leave without saving?", description: "What you typed here is lost.", confirmLabel: "Leave", cancelLabel: "Stay" } as const;

// A dialog's Cancel, by the word every form's footer uses for it, or marked as one; a
// footer's last button is its action, even one named so (cancelling a claim).
function isCancel(element: Element | null): element is HTMLButtonElement {
  const button = element?.closest("button");
  if (!button) return false;
  if (button.hasAttribute("data-cancel")) return true;
  const buttons = button.parentElement ? [...button.parentElement.querySelectorAll("button")] : [];
  return button.textContent?.trim() === "Cancel" && buttons.at(-1) !== button;
}

/** The one question asked before unsaved input is thrown away, and what asks it. */
function useLeaveQuestion() {
  const words = LEAVE_WORDS;
  const [asking, setAsking] = useState<(() => void) | null>(null);
  return {
    ask: (go: () => void) => setAsking(() => go),
    element: (
      <Dialog open={asking !== null} onOpenChange={(open) => !open && setAsking(null)}>
        <DialogContent showCloseButton={false} className="sm:max-w-sm">
          <DialogHeader>
            <DialogTitle>{words.title}</DialogTitle>
            <DialogDescription>{words.description}</DialogDescription>
          </DialogHeader>
          <DialogFooter>
            <Button variant="outline" onClick={() => setAsking(null)}>
              {words.cancelLabel}
            </Button>
            <Button
              variant="destructive"
              onClick={() => {
                const go = asking;
                setAsking(null);
                go?.();
              }}
            >
              {words.confirmLabel}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    ),
  };
}

/**
 * Input typed into a dialog's form is never thrown away without a word: while one of
 * its forms holds unsaved input, Escape, a click outside, the close button and the
 * footer's Cancel ask first. A kit form says so itself (through the unsaved forms);
 * a form of plain inputs counts once something was typed into it, as the dialog's
 * own save closes it.
 */
function useDiscardQuestion(onOpenChange: ((open: boolean) => void) | undefined, unsaved: boolean | undefined) {
  const [typedInto, setTyped] = useState(false);
  const forms = useOverlayUnsaved();
  const typed = forms.unsaved || (unsaved ?? typedInto);
  const question = useLeaveQuestion();
  const passing = useRef(false);
  return {
    overlay: forms.overlay,
    onOpenChange: (next: boolean) => {
      if (next || !typed) onOpenChange?.(next);
      else question.ask(() => onOpenChange?.(false));
    },
    // A secret (a PIN, a passphrase) is typed again, never kept: it is no work lost. A
    // dialog opened from this one (drawn elsewhere, its events passing through here)
    // keeps its own input and asks for itself. A kit form counts itself.
    onInput: (event: { target: EventTarget; currentTarget: EventTarget }) => {
      const target = event.target;
      if (!(target instanceof Element) || !(event.currentTarget instanceof Element) || !event.currentTarget.contains(target)) return;
      if (target instanceof HTMLInputElement && target.type === "password") return;
      const form = target.closest("form");
      if (form && form.getAttribute("data-slot") !== "form") setTyped(true);
    },
    onFooterClick: (event: { target: EventTarget; preventDefault: () => void; stopPropagation: () => void }) => {
      const target = event.target instanceof Element ? event.target : null;
      if (!typed || passing.current || !isCancel(target)) return;
      // The footer may be drawn anew while the question is open: its Cancel is found again.
      const footer = target!.closest("[data-slot=dialog-footer], [data-slot=drawer-footer]");
      event.preventDefault();
      event.stopPropagation();
      question.ask(() => {
        const button = footer?.isConnected ? [...footer.querySelectorAll("button")].find((each) => isCancel(each)) : target!.closest("button");
        passing.current = true;
        button?.click();
        passing.current = false;
      });
    },
    question: question.element,
  };
}

/** The dialog every form uses: centred from the medium breakpoint, a bottom drawer below it. */
export function ResponsiveDialog({
  open,
  onOpenChange,
  trigger,
  title,
  description,
  children,
  footer,
  className,
  desktopClassName,
  dismissible = true,
  unsaved,
}: ResponsiveDialogProps) {
  const wide = useMinWidth(BREAKPOINTS.md);
  const discard = useDiscardQuestion(onOpenChange, unsaved);
  return (
    <Dialog open={open} onOpenChange={discard.onOpenChange}>
      {trigger && <DialogTrigger>{trigger}</DialogTrigger>}
      <UnsavedFormsOverlay value={discard.overlay}>
        {wide ? (
          <DialogContent
            dismissible={dismissible}
            className={cn("flex max-h-[90vh] flex-col gap-0 p-0 sm:max-w-lg", desktopClassName)}
          >
            <DialogHeader className="p-6 pb-4">
              <DialogTitle>{title}</DialogTitle>
              {description && <DialogDescription>{description}</DialogDescription>}
            </DialogHeader>
            <div data-slot="responsive-dialog-body" className={cn("min-h-0 flex-1 overflow-y-auto px-6 pb-4", className)} onInput={discard.onInput}>
              {children}
            </div>
            {footer && (
              <DialogFooter className="border-t p-4 px-6" onClickCapture={discard.onFooterClick}>
                {footer}
              </DialogFooter>
            )}
            {discard.question}
          </DialogContent>
        ) : (
          <DrawerContent dismissible={dismissible} className="max-h-[92vh]">
            <DrawerHeader>
              <DialogTitle className="text-left">{title}</DialogTitle>
              {description && <DialogDescription>{description}</DialogDescription>}
            </DrawerHeader>
            <DrawerBody className={className} onInput={discard.onInput}>
              {children}
            </DrawerBody>
            {footer && <DrawerFooter onClickCapture={discard.onFooterClick}>{footer}</DrawerFooter>}
            {discard.question}
          </DrawerContent>
        )}
      </UnsavedFormsOverlay>
    </Dialog>
  );
}
