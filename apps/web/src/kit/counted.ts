// The kit's name for the one plural rule, so screens find it beside the other words they format.
export { counted } from "@/base/counted";
