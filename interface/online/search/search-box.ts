// The toolbar search box: search while typing, the result list under it, the search marker, and
// the result actions (show, add as a waypoint, use as A or B).
import type * as Leaflet from 'leaflet';
import { leaflet } from '../../maps/leaflet-global';
import { mapState } from '../../maps';
import { showToast } from '../../shell/toast';
import { addWaypoint } from '../../waypoints';
import { setRoutePoint } from '../routing/routing';
import { actionButton, element } from '../dom';
import { fetchServiceJson, searchServiceBase } from '../service';
import { buildSearchUrl, type SearchPlace } from './query';
import { createSearchScheduler, type SearchView } from './scheduler';

export const RESULT_ZOOM = 15;

let searchMarker: Leaflet.Marker | null = null;

function input(): HTMLInputElement | null {
  return document.getElementById('search-input') as HTMLInputElement | null;
}

function results(): HTMLElement | null {
  return document.getElementById('search-results');
}

function status(text: string, error = false): HTMLElement {
  return element('div', `search-status${error ? ' search-error' : ''}`, text);
}

function resultRow(place: SearchPlace): HTMLElement {
  const row = element('div', 'search-row');
  // the row's actions read these, never text spliced into code
  row.dataset.name = place.name;
  row.dataset.lat = String(place.lat);
  row.dataset.lon = String(place.lon);
  const text = element('span', 'search-place-text');
  text.append(element('div', 'search-name', place.name), element('div', 'search-detail', place.detail));
  const main = actionButton('search-place', '', "app.searchResultAction(this, 'show')");
  main.append(element('span', '', '📍'), text);
  const act = (label: string, title: string, action: string) => actionButton('search-act', label, `app.searchResultAction(this, '${action}')`, title);
  row.append(main, act('A', 'Маршрут отсюда', 'A'), act('B', 'Маршрут сюда', 'B'), act('+', 'Добавить точку', 'add'));
  return row;
}

function showView(view: SearchView): void {
  const box = results();
  if (!box) return;
  switch (view.kind) {
    case 'hidden':
      box.replaceChildren();
      break;
    case 'pending':
      box.replaceChildren(status('Поиск...'));
      break;
    case 'empty':
      box.replaceChildren(status('Ничего не найдено'));
      break;
    case 'error':
      box.replaceChildren(status('Ошибка поиска', true));
      break;
    case 'results':
      box.replaceChildren(...view.places.map(resultRow));
      break;
  }
  box.hidden = false;
}

function hideResults(): void {
  const box = results();
  if (box) box.hidden = true;
}

const scheduler = createSearchScheduler({
  search: (text, signal) => {
    const base = searchServiceBase();
    if (!base) return Promise.reject(new Error('no search service address'));
    return fetchServiceJson(buildSearchUrl(base, text), signal);
  },
  show: showView,
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
});

/** The box changed: the ✕ follows its text, and the search is (re)scheduled. */
export function onSearchInput(): void {
  const box = input();
  const clear = document.getElementById('search-clear');
  const text = box?.value ?? '';
  if (clear) clear.hidden = text.trim() === '';
  scheduler.input(text);
}

function removeSearchMarker(): void {
  searchMarker?.remove();
  searchMarker = null;
}

/** "✕" and Escape in the box: text, list, pending search and the search marker go. */
export function clearSearch(): void {
  const box = input();
  if (box) box.value = '';
  scheduler.cancel();
  const clear = document.getElementById('search-clear');
  if (clear) clear.hidden = true;
  removeSearchMarker();
}

function popupContent(name: string, lat: number, lon: number): HTMLElement {
  const el = document.createElement('div');
  const b = document.createElement('b');
  b.textContent = name;
  el.append(b, document.createElement('br'), `${lat.toFixed(5)}, ${lon.toFixed(5)}`);
  return el;
}

function usable(lat: unknown, lon: unknown): lat is number {
  return typeof lat === 'number' && typeof lon === 'number' && Number.isFinite(lat) && Number.isFinite(lon);
}

export function goToSearchResult(lat: number, lon: number, name: string): void {
  const map = mapState.map;
  if (!map || !usable(lat, lon)) return;
  removeSearchMarker();
  const L = leaflet();
  map.flyTo([lat, lon], RESULT_ZOOM, { duration: 1 });
  searchMarker = L.marker([lat, lon], {
    icon: L.divIcon({ className: 'search-marker', html: '<div class="search-marker-dot"></div>', iconSize: [14, 14], iconAnchor: [7, 7] }),
    keyboard: false,
  }).addTo(map);
  searchMarker.bindPopup(popupContent(name, lat, lon)).openPopup();
  hideResults();
  showToast(`✓ ${name}`);
}

export function addWaypointFromSearch(lat: number, lon: number, name: string): void {
  if (!usable(lat, lon)) return;
  hideResults();
  if (addWaypoint({ lat, lng: lon }, name)) showToast(`Точка добавлена: ${name}`);
}

/** A result's button: reads the row's place and runs the action. */
export function searchResultAction(control: unknown, action: unknown): void {
  const row = control instanceof Element ? control.closest<HTMLElement>('.search-row') : null;
  if (!row) return;
  const name = row.dataset.name ?? '';
  const lat = Number(row.dataset.lat);
  const lon = Number(row.dataset.lon);
  if (!usable(lat, lon)) return;
  switch (action) {
    case 'show':
      return goToSearchResult(lat, lon, name);
    case 'add':
      return addWaypointFromSearch(lat, lon, name);
    case 'A':
    case 'B':
      hideResults();
      return setRoutePoint(action, lat, lon, name);
  }
}

/** Where the search marker stands, for automation. */
export function searchMarkerPosition(): { lat: number; lng: number } | null {
  const at = searchMarker?.getLatLng();
  return at ? { lat: at.lat, lng: at.lng } : null;
}

let installed = false;

export function installSearchBox(): void {
  if (installed) return;
  installed = true;
  const box = input();
  if (!box) return;
  box.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    // the box's own Escape: the global handler never sees it
    event.preventDefault();
    event.stopPropagation();
    clearSearch();
    box.blur();
  });
  // back into the box: the list shows again with what it held (a click too: the box may have kept
  // the focus, since controls act on the press on Linux)
  const showAgain = () => {
    const list = results();
    if (list && list.childElementCount > 0) list.hidden = false;
  };
  box.addEventListener('focus', showAgain);
  box.addEventListener('click', showAgain);
}
