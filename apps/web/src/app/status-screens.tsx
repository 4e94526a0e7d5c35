// The screens that stand in for the application when the books can't be used in
// this window: open somewhere else, moved to another window, damaged, or cloud
// books that could not be reached.
import { useEffect, useState, type ReactNode } from "react";
import { bookContext, type ReleaseAnswer } from "@/page/book-context";
import { BrandTile } from "@/page/brand";
import { supportChatLink } from "@/page/support";
import { PRODUCT_NAME } from "@/base/constants";
import { errorMessage } from "@/notify/errors";
import { reportError } from "@/notify/notify";

const buttonClass =
  "rounded-md bg-stone-900 px-4 py-2 text-sm font-medium text-white hover:bg-stone-700 disabled:opacity-60 dark:bg-stone-100 dark:text-stone-900";
const secondaryClass =
  "rounded-md border border-stone-300 px-4 py-2 text-sm font-medium hover:bg-stone-100 dark:border-stone-600 dark:hover:bg-stone-800";

function StatusFrame({ title, children }: { title: string; children: ReactNode }) {
  return (
    <main className="flex min-h-screen items-center justify-center p-6">
      <section className="flex w-full max-w-md flex-col items-start gap-4">
        <BrandTile />
        <h1 className="text-xl font-semibold">{title}</h1>
        {children}
      </section>
    </main>
  );
}

function OtherBusinesses() {
  const others = bookContext().otherBusinesses();
  if (others.length === 0) return null;
  return (
    <div className="mt-4 w-full">
      <h2 className="mb-2 text-sm font-medium text-stone-600 dark:text-stone-300">
        Or open another business
      </h2>
      <ul className="flex flex-col gap-2">
        {others.map((business) => (
          <li key={business.id}>
            <button
              type="button"
              className={`${secondaryClass} w-full text-left`}
              onClick={() =>
                bookContext()
                  .switchTo(business.id)
                  .catch((e: unknown) => reportError(e, { source: "operation" }))
              }
            >
              {business.name || "Unnamed business"}
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}

const RELEASE_NOTES: Record<"busy" | "no-answer", string> = {
  busy: "The other window is busy. Try again in a moment.",
  "no-answer": `The other window didn't answer. Close ${PRODUCT_NAME} there (on a phone: swipe the app away), then tap Try again.`,
};

function unsavedNote(forms: readonly string[]): string {
  const named = forms.map((form) => `“${form}”`).join(", ");
  return `The other window has changes not saved yet in ${named}. Save them there first, or use ${PRODUCT_NAME} here anyway and lose them.`;
}

/**
 * Taking the books from the window that holds them: free books are taken at
 * once (that window closed them or went away, so nobody is left to answer);
 * otherwise that window is asked to give them up, and with `force` even when
 * it named forms it has not saved.
 */
function useTakeBooks(reload: () => void) {
  const [asking, setAsking] = useState(false);
  const [answer, setAnswer] = useState<ReleaseAnswer | null>(null);
  const ask = async (force = false) => {
    setAsking(true);
    const context = bookContext();
    let got: ReleaseAnswer = (await context.booksFree().catch(() => false)) ? "released" : "no-answer";
    if (got !== "released") got = await context.askRelease({ force }).catch((): ReleaseAnswer => "no-answer");
    if (got === "no-answer" && (await context.booksFree().catch(() => false))) got = "released";
    setAsking(false);
    if (got === "released") reload();
    else setAnswer(got);
  };
  return { asking, answer, ask };
}

function ReleaseStatus({ asking, answer, onForce }: { asking: boolean; answer: ReleaseAnswer | null; onForce: () => void }) {
  if (asking) return <p role="status">Asking the other window…</p>;
  if (answer === null || answer === "released") return null;
  if (typeof answer === "string") return <p role="status">{RELEASE_NOTES[answer]}</p>;
  return (
    <>
      <p role="status">{unsavedNote(answer.unsaved)}</p>
      <button type="button" className={secondaryClass} onClick={onForce}>
        Use {PRODUCT_NAME} here anyway
      </button>
    </>
  );
}

export function LockedScreen({ reload = () => window.location.reload() }: { reload?: () => void }) {
  const { asking, answer, ask } = useTakeBooks(reload);
  // The window that holds the books may close without a word: take them then.
  useEffect(() => {
    const stop = new AbortController();
    bookContext()
      .whenBooksFree(stop.signal)
      .then(reload, () => {});
    return () => stop.abort();
  }, [reload]);
  return (
    <StatusFrame title={`${PRODUCT_NAME} is open somewhere else`}>
      <p>It may be the installed app or another tab.</p>
      <button type="button" className={buttonClass} disabled={asking} onClick={() => void ask()}>
        {answer ? "Try again" : `Use ${PRODUCT_NAME} here instead`}
      </button>
      <ReleaseStatus asking={asking} answer={answer} onForce={() => void ask(true)} />
      <OtherBusinesses />
    </StatusFrame>
  );
}

export function MovedScreen({ reload = () => window.location.reload() }: { reload?: () => void }) {
  // The books are in the other window now: ask for them back, then open them.
  const { asking, answer, ask } = useTakeBooks(reload);
  return (
    <StatusFrame title={`${PRODUCT_NAME} moved to another window`}>
      <button type="button" className={buttonClass} disabled={asking} onClick={() => void ask()}>
        {answer ? "Try again" : "Open them here again"}
      </button>
      <ReleaseStatus asking={asking} answer={answer} onForce={() => void ask(true)} />
    </StatusFrame>
  );
}

export function DamagedScreen({ error }: { error: unknown }) {
  useEffect(() => {
    reportError(error, { source: "operation", operation: "load" });
  }, [error]);
  const chat = supportChatLink("books that won't open");
  const restore = bookContext().openRestore;
  return (
    <StatusFrame title="Your books couldn't be opened">
      <p>Don't clear this browser's data. Restore a backup or get help.</p>
      <div className="flex flex-wrap gap-3">
        {restore ? (
          <button type="button" className={buttonClass} onClick={restore}>
            Restore from a backup
          </button>
        ) : null}
        {chat ? (
          <a href={chat} className={secondaryClass}>
            Get help on WhatsApp
          </a>
        ) : null}
      </div>
      <OtherBusinesses />
    </StatusFrame>
  );
}

export function CloudOpenScreen({ error, retry }: { error: unknown; retry: () => void }) {
  return (
    <StatusFrame title="Your cloud books couldn't be opened">
      <p>{errorMessage(error)}</p>
      <button type="button" className={buttonClass} onClick={retry}>
        Try again
      </button>
      <OtherBusinesses />
    </StatusFrame>
  );
}
