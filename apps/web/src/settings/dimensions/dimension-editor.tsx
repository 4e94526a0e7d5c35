// The inline form of a branches, departments or projects card: the last row adds a
// value, and a row being edited turns into the same form. Until a code is typed it is
// offered from the name.
import { useRef, useState, type KeyboardEvent } from "react";
import { Button, FieldError, Input, type Dimension, type DimensionKind } from "@/kit";
import { CODE_MAX, codeConflict, draftProblem, NAME_MAX, NAME_PLACEHOLDERS, othersOfKind, suggestDimensionCode } from "./dimension-rules";
import { trySave } from "./dimension-writes";

export interface DimensionEditorProps {
  kind: DimensionKind;
  all: readonly Dimension[];
  /** The value being edited; none for the add row. */
  dimension?: Dimension;
  canSave: boolean;
  /** An edit row closes (saved, cancelled or escaped). */
  onClose?: () => void;
}

export function DimensionEditor({ kind, all, dimension, canSave, onClose }: DimensionEditorProps) {
  const [name, setName] = useState(dimension?.name ?? "");
  const [typedCode, setTypedCode] = useState(dimension?.code ?? "");
  const [typed, setTyped] = useState(!!dimension);
  const [tried, setTried] = useState(false);
  const [saving, setSaving] = useState(false);
  const nameInput = useRef<HTMLInputElement>(null);

  const others = othersOfKind(all, kind, dimension?.id ?? null);
  const code = typed ? typedCode : suggestDimensionCode(name, others);
  const problem = draftProblem({ name, code }, others);
  const shown = tried ? problem : codeConflict(code, others);

  const clear = () => {
    setName("");
    setTypedCode("");
    setTyped(false);
    setTried(false);
  };

  const submit = async () => {
    setTried(true);
    if (problem || saving || !canSave) return;
    const input = { kind, name: name.trim(), code: code.trim() };
    setSaving(true);
    const saved = await trySave(dimension ? { id: dimension.id, ...input } : input, `${input.name} saved`);
    setSaving(false);
    if (!saved) return;
    if (dimension) {
      onClose?.();
      return;
    }
    clear();
    nameInput.current?.focus();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      void submit();
    } else if (event.key === "Escape") {
      event.preventDefault();
      if (dimension) onClose?.();
      else clear();
    }
  };

  const errorId = `${dimension?.id ?? `new-${kind}`}-problem`;
  return (
    <div data-slot="dimension-editor" className="flex flex-col gap-1.5">
      <div className="flex flex-wrap items-center gap-2">
        <Input
          ref={nameInput}
          aria-label="Name"
          className="min-w-40 flex-[2]"
          value={name}
          maxLength={NAME_MAX}
          placeholder={NAME_PLACEHOLDERS[kind]}
          autoFocus={!!dimension}
          disabled={!canSave}
          aria-invalid={!!shown || undefined}
          aria-describedby={shown ? errorId : undefined}
          onChange={(event) => setName(event.target.value)}
          onKeyDown={onKeyDown}
        />
        <Input
          aria-label="Code"
          className="w-28 flex-1 font-mono uppercase"
          value={code}
          maxLength={CODE_MAX}
          disabled={!canSave}
          aria-invalid={!!shown || undefined}
          aria-describedby={shown ? errorId : undefined}
          onChange={(event) => {
            setTyped(true);
            setTypedCode(event.target.value.toUpperCase());
          }}
          onKeyDown={onKeyDown}
        />
        <Button size="sm" disabled={!canSave || saving} aria-busy={saving || undefined} onClick={() => void submit()}>
          {dimension ? "Save" : "Add"}
        </Button>
        {dimension && (
          <Button size="sm" variant="ghost" onClick={onClose}>
            Cancel
          </Button>
        )}
      </div>
      <FieldError id={errorId} messages={shown ? [shown] : []} />
    </div>
  );
}
