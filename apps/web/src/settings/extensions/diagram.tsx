// The add sheet's diagram of a package's states and automatic tasks, drawn from the
// inspection's nodes and edges: one lane per list with its stages in order, then the
// tasks, then the documents they make. A step forward curves above its lane, a step back
// below; a task hangs from the stage that starts it. The same edges are said in words
// for a screen reader.
import { humanizeKey } from "@/ext-common/words";

export interface DiagramNode {
  id: string;
  label: string;
  kind: "state" | "initial" | "terminal" | "workflow" | "document";
  group?: string;
}

export interface DiagramEdge {
  from: string;
  to: string;
  label: string;
  by: "person" | "approvals" | "workflow" | "trigger" | "creates";
}

export interface Diagram {
  nodes: DiagramNode[];
  edges: DiagramEdge[];
}

const NODE_HEIGHT = 28;
const GAP = 72;
const LANE_HEIGHT = 112;
const LEFT = 8;
const TOP = 40;
const CHAR_WIDTH = 7;

interface Placed extends DiagramNode {
  x: number;
  y: number;
  width: number;
}

const TASKS = "tasks";
const DOCUMENTS = "documents";

// The lists' lanes first, each in the order its first stage comes, then the tasks and
// what they make.
function laneOf(node: DiagramNode): { kind: "list" | typeof TASKS | typeof DOCUMENTS; key: string } {
  if (node.kind === "workflow") return { kind: TASKS, key: TASKS };
  if (node.kind === "document") return { kind: DOCUMENTS, key: DOCUMENTS };
  return { kind: "list", key: `list:${node.group ?? ""}` };
}

export interface Lane {
  key: string;
  kind: "list" | typeof TASKS | typeof DOCUMENTS;
  group?: string;
  nodes: DiagramNode[];
}

export function diagramLanes(diagram: Diagram): Lane[] {
  const lanes = new Map<string, Lane>();
  for (const node of diagram.nodes) {
    const { kind, key } = laneOf(node);
    if (!lanes.has(key)) lanes.set(key, { key, kind, ...(kind === "list" ? { group: node.group ?? "" } : {}), nodes: [] });
    lanes.get(key)!.nodes.push(node);
  }
  const order = (lane: Lane) => (lane.kind === "list" ? 0 : lane.kind === TASKS ? 1 : 2);
  return [...lanes.values()].sort((a, b) => order(a) - order(b));
}

/** Where each node stands, and the room the drawing takes. */
// The inspection names a stage as its key reads ("draft"); the lists show it capitalised.
function shownLabel(node: DiagramNode): string {
  return node.kind === "workflow" || node.kind === "document" ? node.label : node.label.charAt(0).toUpperCase() + node.label.slice(1);
}

export function layoutDiagram(diagram: Diagram): { placed: Map<string, Placed>; lanes: Lane[]; width: number; height: number } {
  const lanes = diagramLanes(diagram);
  const placed = new Map<string, Placed>();
  let width = 0;
  lanes.forEach((lane, row) => {
    let x = LEFT;
    for (const node of lane.nodes) {
      const label = shownLabel(node);
      const nodeWidth = Math.max(56, label.length * CHAR_WIDTH + 20);
      placed.set(node.id, { ...node, label, x, y: TOP + row * LANE_HEIGHT, width: nodeWidth });
      x += nodeWidth + GAP;
    }
    width = Math.max(width, x - GAP + LEFT);
  });
  return { placed, lanes, width, height: TOP + (lanes.length - 1) * LANE_HEIGHT + NODE_HEIGHT + 40 };
}

function edgePath(from: Placed, to: Placed): { d: string; labelX: number; labelY: number } {
  const mid = NODE_HEIGHT / 2;
  if (from.y !== to.y) {
    const x1 = from.x + from.width / 2;
    const x2 = to.x + to.width / 2;
    const down = to.y > from.y;
    const y1 = down ? from.y + NODE_HEIGHT : from.y;
    const y2 = down ? to.y : to.y + NODE_HEIGHT;
    return { d: `M ${x1} ${y1} L ${x2} ${y2}`, labelX: (x1 + x2) / 2 + 4, labelY: (y1 + y2) / 2 };
  }
  if (from.id === to.id) {
    const x = from.x + from.width / 2;
    return { d: `M ${x - 8} ${from.y} C ${x - 20} ${from.y - 30} ${x + 20} ${from.y - 30} ${x + 8} ${from.y}`, labelX: x, labelY: from.y - 26 };
  }
  const forward = to.x > from.x;
  const x1 = forward ? from.x + from.width : from.x;
  const x2 = forward ? to.x : to.x + to.width;
  const bend = Math.min(48, 16 + Math.abs(x2 - x1) / 8);
  const y = forward ? from.y + mid - 4 : from.y + mid + 4;
  const controlY = forward ? from.y - bend : from.y + NODE_HEIGHT + bend;
  return { d: `M ${x1} ${y} Q ${(x1 + x2) / 2} ${controlY} ${x2} ${y}`, labelX: (x1 + x2) / 2, labelY: forward ? controlY / 2 + y / 2 - 2 : controlY / 2 + y / 2 + 10 };
}

const NODE_CLASS: Record<DiagramNode["kind"], string> = {
  initial: "fill-primary/15 stroke-primary",
  state: "fill-background stroke-foreground/40",
  terminal: "fill-muted stroke-foreground/60",
  workflow: "fill-amber-100 stroke-amber-600 dark:fill-amber-950",
  document: "fill-sky-100 stroke-sky-600 dark:fill-sky-950",
};

function laneTitle(lane: Lane, listName: (type: string) => string): string {
  if (lane.kind === TASKS) return "Automatic tasks";
  if (lane.kind === DOCUMENTS) return "What they make";
  return listName(lane.group ?? "");
}

/** The edges in words: "Draft to Sent: Send (by a person)". */
export function edgeSentences(diagram: Diagram): string[] {
  const label = new Map(diagram.nodes.map((node) => [node.id, shownLabel(node)]));
  const by: Record<DiagramEdge["by"], string> = { person: "by a person", approvals: "once approved", workflow: "by a task", trigger: "starts the task", creates: "the task makes it" };
  return diagram.edges.map((edge) => `${label.get(edge.from) ?? edge.from} to ${label.get(edge.to) ?? edge.to}: ${edge.label} (${by[edge.by]})`);
}

export function PackageDiagram({ diagram, name, listName = humanizeKey }: { diagram: Diagram; name: string; listName?: (type: string) => string }) {
  if (diagram.nodes.length === 0) return null;
  const { placed, lanes, width, height } = layoutDiagram(diagram);
  return (
    <figure className="flex flex-col gap-1" data-slot="package-diagram">
      <h3 className="text-sm font-medium">Stages and tasks</h3>
      <div className="overflow-x-auto rounded-md border bg-background p-2">
        <svg role="img" aria-label={`Stages and tasks of ${name}`} width={width} height={height} viewBox={`0 0 ${width} ${height}`} className="text-foreground">
          <defs>
            <marker id="diagram-arrow" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="6" markerHeight="6" orient="auto-start-reverse">
              <path d="M 0 0 L 10 5 L 0 10 z" className="fill-foreground/60" />
            </marker>
          </defs>
          {lanes.map((lane, row) => (
            <text key={lane.key} x={LEFT} y={TOP + row * LANE_HEIGHT - 24} className="fill-muted-foreground text-[11px]">
              {laneTitle(lane, listName)}
            </text>
          ))}
          {diagram.edges.map((edge, index) => {
            const from = placed.get(edge.from);
            const to = placed.get(edge.to);
            if (!from || !to) return null;
            const path = edgePath(from, to);
            return (
              <g key={index} data-by={edge.by}>
                <path d={path.d} fill="none" markerEnd="url(#diagram-arrow)" className={edge.by === "person" ? "stroke-foreground/50" : "stroke-primary"} strokeDasharray={edge.by === "trigger" || edge.by === "creates" ? "4 3" : undefined} />
                <text x={path.labelX} y={path.labelY} textAnchor="middle" className="fill-muted-foreground text-[10px]">
                  {edge.label}
                </text>
              </g>
            );
          })}
          {[...placed.values()].map((node) => (
            <g key={node.id} data-kind={node.kind}>
              <rect x={node.x} y={node.y} width={node.width} height={NODE_HEIGHT} rx={node.kind === "workflow" ? 4 : 14} className={NODE_CLASS[node.kind]} strokeWidth={node.kind === "terminal" ? 2 : 1} />
              <text x={node.x + node.width / 2} y={node.y + NODE_HEIGHT / 2 + 4} textAnchor="middle" className="fill-foreground text-[12px]">
                {node.label}
              </text>
            </g>
          ))}
        </svg>
      </div>
      <figcaption className="sr-only">
        <ul>
          {edgeSentences(diagram).map((sentence, index) => (
            <li key={index}>{sentence}</li>
          ))}
        </ul>
      </figcaption>
    </figure>
  );
}
