// Status-bar text of the pointer position: degrees and decimal minutes per axis.

function axisText(value: number, positive: string, negative: string): string {
  const abs = Math.abs(value);
  let degrees = Math.floor(abs);
  // Round in thousandths of a minute so that 59.9996' becomes the next degree, not "60.000'".
  let thousandths = Math.round((abs - degrees) * 60000);
  if (thousandths >= 60000) {
    degrees += 1;
    thousandths -= 60000;
  }
  return `${degrees}°${(thousandths / 1000).toFixed(3)}'${value >= 0 ? positive : negative}`;
}

export function formatPointerPosition(lat: number, lng: number): string {
  if (!Number.isFinite(lat) || !Number.isFinite(lng)) return '—';
  return `${axisText(lat, 'N', 'S')}  ${axisText(lng, 'E', 'W')}`;
}
