// The map taking a docked panel's room: a renderer whose drawing still covers the smaller view is
// not redrawn, stays where it is, also when a zoom starts; one that no longer covers it is updated.
import * as Leaflet from 'leaflet';
import { beforeAll, describe, expect, it } from 'vitest';
import { resizeMapView } from './resize-view';

beforeAll(() => {
  (globalThis as { L?: unknown }).L = Leaflet;
});

/** A map in a container whose size the test sets (jsdom lays nothing out). */
function mapOfSize(width: number, height: number) {
  const el = document.createElement('div');
  document.body.append(el);
  const size = { width, height };
  Object.defineProperty(el, 'clientWidth', { get: () => size.width });
  Object.defineProperty(el, 'clientHeight', { get: () => size.height });
  // constructed directly: Leaflet's feature check finds no SVG in jsdom, which has it
  const renderer = new Leaflet.SVG();
  const map = Leaflet.map(el, { renderer, zoomAnimation: false, fadeAnimation: false }).setView([55.75, 37.6], 12);
  Leaflet.polyline(
    Array.from({ length: 50 }, (_, i) => [55.7 + i * 0.002, 37.6] as [number, number]),
    { renderer },
  ).addTo(map);
  let updates = 0;
  renderer.on('update', () => updates++);
  const position = () => Leaflet.DomUtil.getPosition((renderer as unknown as { _container: HTMLElement })._container);
  return { map, size, renderer, updates: () => updates, position };
}

describe('resizing the map for a docked panel', () => {
  it('keeps the drawing of a renderer that still covers the smaller view, in place through a zoom step', () => {
    const m = mapOfSize(1000, 800);
    const centre = m.map.getCenter();
    const before = m.position();
    m.size.height = 520;
    resizeMapView(m.map);
    expect(m.map.getSize()).toEqual(Leaflet.point(1000, 520));
    // the view keeps its centre (to the pixel), as invalidateSize does
    expect(m.map.getCenter().lat).toBeCloseTo(centre.lat, 3);
    expect(m.updates()).toBe(0);
    expect(m.position()).toEqual(before);
    // Leaflet places the drawing from the renderer's centre and the map's new size on a zoom
    m.map.fire('zoom');
    expect(m.position().x).toBeCloseTo(before.x, 6);
    expect(m.position().y).toBeCloseTo(before.y, 6);
    // the next move redraws as usual
    m.map.panBy([0, 50], { animate: false });
    expect(m.updates()).toBe(1);
  });

  it('updates a renderer the larger view is no longer inside, once', () => {
    const m = mapOfSize(1000, 520);
    m.size.height = 800;
    resizeMapView(m.map);
    expect(m.updates()).toBe(1);
    m.map.panBy([0, 50], { animate: false });
    expect(m.updates()).toBe(2);
  });
});
