// Pieces the sales screens share: the frame of a screen while its reads are on the way
// or after one failed, and the small facts list of a document.
import type { ReactNode } from "react";
import { PageHeader } from "@/page/page-header";
import { RetryAlert, Spinner } from "@/kit";
import { formMessage } from "@/notify/errors";

export function ScreenWaiting({ title, error, onRetry }: { title: string; error: unknown; onRetry?: () => void }) {
  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4">
      <PageHeader title={title} />
      {error ? (
        <RetryAlert title="Couldn't load this page" description={formMessage(error)} onRetry={onRetry ?? (() => window.location.reload())} error={error} />
      ) : (
        <div className="flex justify-center py-16">
          <Spinner />
        </div>
      )}
    </section>
  );
}

export function Facts({ items }: { items: [string, ReactNode][] }) {
  return (
    <dl data-slot="document-facts" className="grid grid-cols-[auto_1fr] gap-x-6 gap-y-1 text-sm sm:grid-cols-[auto_1fr_auto_1fr]">
      {items.map(([label, value]) => (
        <div key={label} className="contents">
          <dt className="text-muted-foreground">{label}</dt>
          <dd className="min-w-0 truncate">{value}</dd>
        </div>
      ))}
    </dl>
  );
}
