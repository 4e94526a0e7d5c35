// The heading block every screen opens with: its title, a line under it, its own
// actions, and where it sits when it is one page of an area.
import type { ReactNode } from "react";

export interface PageHeaderProps {
  title: ReactNode;
  description?: ReactNode;
  actions?: ReactNode;
  breadcrumb?: ReactNode;
  titleStyle?: "headline" | "bracket";
}

/** The heading block of a screen. */
export function PageHeader({ title, description, actions, breadcrumb, titleStyle = "headline" }: PageHeaderProps) {
  return (
    <div data-slot="page-header" className="mb-6 flex flex-wrap items-end justify-between gap-3">
      <div className="min-w-0">
        {breadcrumb && <div className="mb-1 text-sm text-stone-500">{breadcrumb}</div>}
        {titleStyle === "bracket" ? (
          <h1 className="font-mono text-sm font-semibold uppercase tracking-wide">
            <span aria-hidden="true">[</span>
            {title}
            <span aria-hidden="true">]</span>
          </h1>
        ) : (
          <h1 className="text-2xl font-semibold tracking-tight">{title}</h1>
        )}
        {description && <p className="mt-1 text-sm text-stone-500 dark:text-stone-400">{description}</p>}
      </div>
      {actions && <div className="flex flex-wrap items-center gap-2">{actions}</div>}
    </div>
  );
}
