// Where the rewards pages are drawn: inside the settings frame when a book is
// open, else on their own in a narrow column under the brand mark. Once the
// programme is known to be closed they leave for the settings list (or home).
import { useEffect, type ReactNode } from "react";
import { useNavigate } from "@tanstack/react-router";
import { SITE_URL } from "@/base/constants";
import { BrandTile } from "@/app/brand";
import { useStandalone } from "@/app/root-view";
import { PageHeader } from "@/frame/app-shell";
import { SettingsFrame } from "../frame/settings-frame";
import { useRewardsOpen } from "./status";

export interface RewardsShellProps {
  title: string;
  description?: ReactNode;
  actions?: ReactNode;
  children?: ReactNode;
}

export function RewardsShell({ title, description, actions, children }: RewardsShellProps) {
  const standalone = useStandalone();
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
    <section className="mx-auto max-w-3xl p-6">
      <a href={SITE_URL} className="mb-6 inline-flex items-center gap-2 font-semibold" aria-label="Tavoro">
        <BrandTile size={32} />
      </a>
      <PageHeader title={title} description={description} actions={actions} />
      <div className="flex flex-col gap-6">{children}</div>
    </section>
  );
}
