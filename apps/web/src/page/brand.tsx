// The brand tile and spinner of the start-up, status and rewards screens and the
// business switcher.
export function BrandTile({ size = 48 }: { size?: number }) {
  return (
    <img
      src="/icon.svg"
      alt=""
      width={size}
      height={size}
      className="rounded-xl"
      style={{ width: size, height: size }}
    />
  );
}

export function Spinner() {
  return (
    <span
      aria-hidden="true"
      className="inline-block h-5 w-5 animate-spin rounded-full border-2 border-current border-t-transparent opacity-60"
    />
  );
}
