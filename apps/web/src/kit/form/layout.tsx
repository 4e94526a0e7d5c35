// Layout parts of forms: field sets, groups, rows of fields and the label, description and
// error list of one field.
import type { FieldsetHTMLAttributes, HTMLAttributes, ReactNode } from "react";
import { cn } from "../cn";
import { FieldLabel } from "../ui/controls";
import { asSentence } from "@/notify/errors";
import { LinkedText } from "@/notify/screen-links";

type DivProps = HTMLAttributes<HTMLDivElement>;

export function FieldSet({ className, ...props }: FieldsetHTMLAttributes<HTMLFieldSetElement>) {
  return <fieldset data-slot="field-set" className={cn("flex flex-col gap-6", className)} {...props} />;
}

export function FieldLegend({ className, ...props }: HTMLAttributes<HTMLLegendElement>) {
  return <legend data-slot="field-legend" className={cn("mb-3 text-base font-medium", className)} {...props} />;
}

export function FieldGroup({ className, ...props }: DivProps) {
  return <div data-slot="field-group" className={cn("@container/field-group flex w-full flex-col gap-5", className)} {...props} />;
}

/** Fields side by side as the container widens: 2 then 4 columns, or 2 then 3. */
export function FieldRow({ className, columns = "default", ...props }: DivProps & { columns?: "default" | "three" }) {
  return (
    <div
      data-slot="field-row"
      className={cn(
        "@container/field-row grid w-full grid-cols-1 gap-4",
        columns === "three" ? "@md/field-row:grid-cols-2 @3xl/field-row:grid-cols-3" : "@md/field-row:grid-cols-2 @5xl/field-row:grid-cols-4",
        className,
      )}
      {...props}
    />
  );
}

export type FieldOrientation = "vertical" | "horizontal" | "responsive";

export function Field({ className, orientation = "vertical", ...props }: DivProps & { orientation?: FieldOrientation }) {
  return (
    <div
      role="group"
      data-slot="field"
      data-orientation={orientation}
      className={cn(
        "flex w-full gap-2 data-[invalid=true]:text-destructive",
        orientation === "vertical" && "flex-col",
        orientation === "horizontal" && "flex-row items-center",
        orientation === "responsive" && "flex-col @md/field-group:flex-row @md/field-group:items-center",
        className,
      )}
      {...props}
    />
  );
}

export function FieldContent({ className, ...props }: DivProps) {
  return <div data-slot="field-content" className={cn("flex flex-1 flex-col gap-1", className)} {...props} />;
}

export { FieldLabel };

export function FieldDescription({ className, ...props }: HTMLAttributes<HTMLParagraphElement>) {
  return <p data-slot="field-description" className={cn("text-sm text-muted-foreground", className)} {...props} />;
}

export function FieldSeparator({ className, children }: { className?: string; children?: ReactNode }) {
  return (
    <div data-slot="field-separator" className={cn("relative my-2 h-5 text-sm", className)}>
      <div className="absolute inset-0 top-1/2 h-px bg-border" />
      {children && <span className="relative mx-auto block w-fit bg-background px-2 text-muted-foreground">{children}</span>}
    </div>
  );
}

export function FieldError({ id, messages, className }: { id?: string; messages: string[]; className?: string }) {
  if (messages.length === 0) return null;
  return (
    <div id={id} role="alert" data-slot="field-error" className={cn("text-sm text-destructive", className)}>
      {messages.length === 1 ? (
        <LinkedText>{asSentence(messages[0]!)}</LinkedText>
      ) : (
        <ul className="ml-4 list-disc">
          {messages.map((message) => (
            <li key={message}>
              <LinkedText>{asSentence(message)}</LinkedText>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
