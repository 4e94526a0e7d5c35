// Cards and item rows: the boxes that screens are laid out in.
import type { HTMLAttributes } from "react";
import { cn } from "../cn";

type DivProps = HTMLAttributes<HTMLDivElement>;

export function Card({ className, size = "default", ...props }: DivProps & { size?: "default" | "sm" }) {
  return (
    <div
      data-slot="card"
      data-size={size}
      className={cn(
        "flex flex-col rounded-xl border bg-card text-card-foreground shadow-sm",
        size === "sm" ? "gap-3 py-4" : "gap-6 py-6",
        className,
      )}
      {...props}
    />
  );
}

const part = (slot: string, base: string) =>
  function CardPart({ className, ...props }: DivProps) {
    return <div data-slot={slot} className={cn(base, className)} {...props} />;
  };

export const CardHeader = part(
  "card-header",
  "grid auto-rows-min grid-rows-[auto_auto] items-start gap-1.5 px-6 has-[[data-slot=card-action]]:grid-cols-[1fr_auto]",
);
export const CardTitle = part("card-title", "font-semibold leading-none");
export const CardDescription = part("card-description", "text-sm text-muted-foreground");
export const CardAction = part("card-action", "col-start-2 row-span-2 row-start-1 self-start justify-self-end");
export const CardContent = part("card-content", "px-6");
export const CardFooter = part("card-footer", "flex items-center px-6");

export function Item({
  className,
  variant = "default",
  size = "default",
  ...props
}: DivProps & { variant?: "default" | "outline" | "muted"; size?: "default" | "sm" | "xs" }) {
  return (
    <div
      data-slot="item"
      data-variant={variant}
      data-size={size}
      className={cn(
        "flex flex-wrap items-center rounded-md border border-transparent text-sm transition-colors",
        variant === "outline" && "border-border",
        variant === "muted" && "bg-muted/50",
        size === "default" ? "gap-4 p-4" : size === "sm" ? "gap-2.5 px-4 py-3" : "gap-2 px-3 py-2",
        className,
      )}
      {...props}
    />
  );
}

export function ItemMedia({ className, variant = "default", ...props }: DivProps & { variant?: "default" | "icon" | "image" }) {
  return (
    <div
      data-slot="item-media"
      data-variant={variant}
      className={cn(
        "flex shrink-0 items-center justify-center",
        variant === "icon" && "size-8 rounded-sm border bg-muted",
        variant === "image" && "size-10 overflow-hidden rounded-sm [&_img]:size-full [&_img]:object-cover",
        className,
      )}
      {...props}
    />
  );
}

export const ItemContent = part("item-content", "flex flex-1 flex-col gap-1");
export const ItemTitle = part("item-title", "flex w-fit items-center gap-2 text-sm font-medium leading-snug");
export const ItemDescription = part("item-description", "line-clamp-2 text-sm text-muted-foreground");
export const ItemActions = part("item-actions", "flex items-center gap-2");
export const ItemFooter = part("item-footer", "flex basis-full items-center justify-between gap-2");
export function ItemGroup({ className, ...props }: DivProps) {
  return <div role="list" data-slot="item-group" className={cn("flex flex-col", className)} {...props} />;
}
export const ItemSeparator = part("item-separator", "my-0 h-px bg-border");
