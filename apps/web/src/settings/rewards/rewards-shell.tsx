// Where the rewards pages are drawn: inside the settings frame when a book is
// open, else on their own in a narrow column under the brand mark. Once the
// programme is known to be closed they leave for the settings list (or home).
import { useEffect, useMemo, type ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { SITE_URL } from "@/base/constants";
import { BrandTile } from "@/page/brand";
import { useStandalone } from "@/page/standalone";
import { statusQuery } from "@/page/status";
import { PageHeader } from "@/page/page-header";
import { ExportSettingsProvider, makeMoney, type ExportSettings } from "@/kit";
import { SettingsFrame } from "../frame/settings-frame";
import { useRewardsOpen } from "@/rewards-common/status";

export interface RewardsShellProps {
  title: string;
  description?: ReactNode;
  actions?: ReactNode;
  children?: ReactNode;
}

// The programme's exports are in shillings and kept out of the book's export
// record, so they need only the business's name, when a book is open.
function useRewardsExports(standalone: boolean): ExportSettings {
  const status = useQuery({ ...statusQuery, enabled: !standalone });
  const business = standalone ? "" : (status.data?.company?.name ?? "");
  return useMemo(() => ({ business, money: makeMoney("KES") }), [business]);
}

export function RewardsShell(props: RewardsShellProps) {
  const standalone = useStandalone();
  return (
    <ExportSettingsProvider value={useRewardsExports(standalone)}>
      <RewardsLayout {...props} standalone={standalone} />
    </ExportSettingsProvider>
  );
}

function RewardsLayout({ title, description, actions, children, standalone }: RewardsShellProps & { standalone: boolean }) {
  const open = useRewardsOpen();
  const navigate = useNavigate();
  useEffect(() => {
    if (open === false) void navigate({ to: standalone ? "/" : "/settings", replace: true });
  }, [open, standalone, navigate]);
  if (!standalone) {
    return (
      <SettingsFrame title={title} description={description} actions={actions}>
        {children}
      </SettingsFrame>
    );
  }
  return (
    <PlainRewardsShell
      title={title}
      description={description}
      actions={actions}
      above={
        <a href={SITE_URL} className="mb-6 inline-flex items-center gap-2 font-semibold" aria-label="Tavoro">
          <BrandTile size={32} />
        </a>
      }
    >
      {children}
    </PlainRewardsShell>
  );
}

/**
 * A narrow column under the page header and nothing else, as the supplier's
 * invitation is drawn: it is no settings page, and whether the invitation still
 * stands is the sender's lookup to say, not the programme's status.
 */
export function PlainRewardsShell({ title, description, actions, above, children }: RewardsShellProps & { above?: ReactNode }) {
  return (
    <section className="mx-auto max-w-3xl p-6">
      {above}
      <PageHeader title={title} description={description} actions={actions} />
      <div className="flex flex-col gap-6">{children}</div>
    </section>
  );
}
