// Writers of the status-bar fields; the map view and the mode switch call them.
import { formatPointerPosition } from './pointer-position';

function write(id: string, text: string): void {
  const el = document.getElementById(id);
  if (el) el.textContent = text;
}

export function showPointerPosition(lat: number, lng: number): void {
  write('sb-coords', formatPointerPosition(lat, lng));
}

export function clearPointerPosition(): void {
  write('sb-coords', '—');
}

export function setStatusZoom(zoom: number): void {
  write('sb-zoom', Number.isFinite(zoom) ? String(zoom) : '—');
}

export function setStatusMode(name: string): void {
  write('sb-mode', name);
}

export function setStatusLayer(name: string): void {
  write('sb-layer', name);
}

/** The notice that the map's tiles do not load; null hides it. */
export function setStatusTileNotice(text: string | null): void {
  const el = document.getElementById('sb-tiles');
  if (!el) return;
  el.textContent = text ? `⚠ ${text}` : '';
  el.hidden = !text;
}
