// The bar that joins the accountant's screens; it scrolls sideways on narrow screens,
// brought round so the current screen's link is in view.
import { useEffect, useRef } from "react";
import { Link, useLocation } from "@tanstack/react-router";
import { useFrame } from "@/page/frame-context";
import { cn } from "@/kit";
import { hubTiles } from "./accountant-links";

export function AccountantNav() {
  const links = hubTiles(useFrame()).filter((tile) => tile.to !== "/practice");
  const pathname = useLocation({ select: (location) => location.pathname });
  const bar = useRef<HTMLElement>(null);
  useEffect(() => {
    const current = bar.current?.querySelector<HTMLElement>('[aria-current="page"]');
    current?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
  }, [pathname]);
  return (
    <nav ref={bar} aria-label="Accountant tools" className="-mx-1 mb-4 overflow-x-auto" data-slot="accountant-nav">
      <ul className="flex w-max gap-1 px-1">
        {links.map((link) => {
          const current = pathname.replace(/\/$/, "") === link.to;
          return (
            <li key={link.to}>
              <Link
                to={link.to}
                aria-current={current ? "page" : undefined}
                className={cn(
                  "inline-flex h-8 items-center whitespace-nowrap rounded-md px-3 text-sm",
                  current ? "bg-accent font-medium text-foreground" : "text-muted-foreground hover:bg-accent hover:text-foreground",
                )}
              >
                {link.title}
              </Link>
            </li>
          );
        })}
      </ul>
    </nav>
  );
}
