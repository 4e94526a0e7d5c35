// The application frame around a routed screen: for now the product's name and
// the screen; navigation comes with the frame's own work.
import type { ReactNode } from "react";
import { Link } from "@tanstack/react-router";
import { PRODUCT_NAME } from "@/base/constants";

export function AppLayout({ children }: { children: ReactNode }) {
  return (
    <div className="flex min-h-screen flex-col">
      <header className="flex h-12 items-center border-b border-stone-200 px-4 dark:border-stone-700">
        <Link to="/" className="font-semibold">
          {PRODUCT_NAME}
        </Link>
      </header>
      <main className="flex-1">{children}</main>
    </div>
  );
}
