// What a device marker shows, as data: the DOM marker and the canvas draw the same look. Pure.
import { liveDiamondFill, liveLabel, type LiveDevice, type MarkerGeometry } from './devices';
import { liveStatusGlyph } from './statuses';

export const LIVE_DIMMED_OPACITY = 0.3;

export interface LiveMarkerLook {
  fill: string;
  glyph: string;
  /** The glyph's font size: "SOS" is drawn smaller to fit the diamond. */
  glyphPx: number;
  label: string;
  /** "… км/ч" when the rounded speed is above 1, else null. */
  speed: string | null;
  opacity: number;
}

export function liveMarkerLook(d: LiveDevice, now: number, dimmed: boolean, g: MarkerGeometry): LiveMarkerLook {
  const glyph = liveStatusGlyph(d.status);
  const speed = d.speed === null ? null : Math.round(d.speed);
  return {
    fill: liveDiamondFill(d, now),
    glyph,
    glyphPx: glyph === 'SOS' ? Math.max(8, Math.round(g.glyph * 0.68)) : g.glyph,
    label: liveLabel(d.name),
    speed: speed !== null && speed > 1 ? `${speed} км/ч` : null,
    opacity: dimmed ? LIVE_DIMMED_OPACITY : 1,
  };
}

/** What a marker's icon shows as one text, so the icon is rebuilt only when it changes (opacity is the marker's). */
export function lookKey(look: LiveMarkerLook, g: MarkerGeometry): string {
  return [look.fill, look.glyph, look.glyphPx, look.label, look.speed, g.diamond, g.label].join('|');
}

/** "#AB47BC" as a style reads it back ("rgb(171, 71, 188)"); other texts unchanged. */
export function cssRgb(color: string): string {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(color);
  return m ? `rgb(${parseInt(m[1], 16)}, ${parseInt(m[2], 16)}, ${parseInt(m[3], 16)})` : color;
}
