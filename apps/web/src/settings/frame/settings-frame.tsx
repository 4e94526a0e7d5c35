// The layout of every settings page: the page header, whose breadcrumb leads back to
// the settings list below the large breakpoint.
import type { ReactNode } from "react";
import { Link } from "@tanstack/react-router";
import { PageHeader } from "@/frame/app-shell";

export interface SettingsFrameProps {
  title: ReactNode;
  description?: ReactNode;
  actions?: ReactNode;
  children?: ReactNode;
}

export function SettingsFrame({ title, description, actions, children }: SettingsFrameProps) {
  return (
    <section className="mx-auto max-w-5xl p-6">
      <PageHeader
        title={title}
        description={description}
        actions={actions}
        breadcrumb={
          <Link to="/settings" className="underline-offset-2 hover:underline lg:hidden">
            Settings
          </Link>
        }
      />
      <div className="flex flex-col gap-6">{children}</div>
    </section>
  );
}
