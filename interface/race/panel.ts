// The report's dialog, panel, charts, timeline and map overlays. The analysis it shows lives in
// the pure modules beside this one.
import type * as Leaflet from 'leaflet';
import { leaflet } from '../maps/leaflet-global';
import { mapState } from '../maps';
import { resizeMapView } from '../maps/resize-view';
import { escapeHtml, findRoute, findTrack, modelEvents, routes, tracks, waypoints } from '../model';
import { closeModal, isModalOpen, onModalOpen, openModal } from '../shell/modals';
import { showToast } from '../shell/toast';
import { downloadText } from '../shell/save-text';
import { rrData, setRrData } from './current';
import { rrFmtDist, rrFmtSpeed, rrFmtTime, RR_DASH } from './format';
import { rrRouteChoices, rrTrackChoices, rrReadRadius, rrReadStartMode, rrReadTimeField, rrStepTimeField, rrTimeFieldText } from './inputs';
import { rrMakeRoom } from './make-room';
import { createRacePathCanvas, RR_PATH_Z } from './path-canvas';
import { rrLegChartSpeeds, rrLegPaceClasses } from './pace';
import {
  rrExportDocument,
  rrExportFileName,
  rrLegCells,
  rrPathColorGroups,
  rrRangeSpeeds,
  rrTimelineIntervals,
  RR_LEG_COLUMNS,
} from './present';
import { rrBuildReport } from './report';
import { rrAxis, rrSpeedChartConfig } from './speed-chart';
import { rrPointTime, rrReportTimes } from './time';

type RrTab = 'segments' | 'charts' | 'timeline';
interface ChartLike {
  destroy(): void;
  resize(): void;
}
type ChartCtor = new (canvas: HTMLCanvasElement, config: unknown) => ChartLike;

let overlays: Leaflet.Layer[] = [];
// The coloured path's chunks, all drawn by one canvas layer (the first overlay).
let pathChunksShown = 0;
let pathLinesShown = 0;
let cursor: Leaflet.CircleMarker | null = null;
let speedChart: ChartLike | null = null;
let legChart: ChartLike | null = null;
let resizeReady = false;
let chartTimer: ReturnType<typeof setTimeout> | null = null;
let speedAnnotations = 0;
/** The report the timeline tab was built for. */
let timelineOf: unknown = null;

const RR_STOPS_PANE = 'vmdRaceStops';

const byId = <T extends HTMLElement>(id: string) => document.getElementById(id) as T | null;

function fill(select: HTMLSelectElement | null, choices: { value: string; text: string }[]): void {
  if (!select) return;
  select.replaceChildren(
    ...choices.map((c) => {
      const o = document.createElement('option');
      o.value = c.value;
      o.textContent = c.text;
      return o;
    }),
  );
}

function prepareDialog(): void {
  fill(byId<HTMLSelectElement>('rr-track'), rrTrackChoices(tracks));
  fill(byId<HTMLSelectElement>('rr-route'), rrRouteChoices(routes));
  const radius = byId<HTMLInputElement>('rr-radius');
  if (radius) radius.value = '30';
}

/** The start time fields show two digits; the arrow keys step them within their range. */
function installTimeFields(): void {
  for (const field of document.querySelectorAll<HTMLInputElement>('#modal-race-report input.rr-time')) {
    const max = Number(field.dataset.max) || 59;
    const set = (text: string) => {
      field.value = text;
      field.setAttribute('aria-valuenow', String(Number(text)));
    };
    set(rrTimeFieldText(field.value, max));
    field.addEventListener('change', () => set(rrTimeFieldText(field.value, max)));
    field.addEventListener('keydown', (e) => {
      if (e.key !== 'ArrowUp' && e.key !== 'ArrowDown') return;
      e.preventDefault();
      set(rrStepTimeField(field.value, e.key === 'ArrowUp' ? 1 : -1, max));
    });
  }
}

let hookInstalled = false;
export function openRaceReport(): void {
  if (!hookInstalled) {
    hookInstalled = true;
    onModalOpen('modal-race-report', prepareDialog);
    installTimeFields();
  }
  openModal('modal-race-report');
}

export function rrGenerate(): void {
  const value = (id: string) => byId<HTMLInputElement>(id)?.value ?? '';
  const checked = document.querySelector<HTMLInputElement>('input[name="rr-start"]:checked');
  const result = rrBuildReport({
    track: findTrack(Number(value('rr-track'))),
    route: findRoute(Number(value('rr-route'))),
    waypoints,
    defaultRadius: rrReadRadius(value('rr-radius')),
    startMode: rrReadStartMode(checked?.value),
    manualTime: {
      hours: rrReadTimeField(value('rr-start-h')),
      minutes: rrReadTimeField(value('rr-start-m')),
      seconds: rrReadTimeField(value('rr-start-s')),
    },
  });
  if (!result.ok) {
    showToast(result.message);
    return;
  }
  setRrData(result.data);
  closeModal('modal-race-report');
  rrRender();
}

interface ChartGlobal {
  register?: (...plugins: unknown[]) => void;
  registry?: { plugins?: { get?: (id: string) => unknown } };
}

function chartCtor(): ChartCtor | null {
  const c = (globalThis as { Chart?: unknown }).Chart;
  if (typeof c !== 'function') return null;
  // the annotation plugin registers itself when it finds the global; register it if it did not
  const g = c as ChartGlobal;
  const plugin = (globalThis as Record<string, unknown>)['chartjs-plugin-annotation'];
  try {
    if (plugin && !g.registry?.plugins?.get?.('annotation')) g.register?.(plugin);
  } catch {
    /* a chart without checkpoint lines is still a chart */
  }
  return c as ChartCtor;
}

function destroyCharts(): void {
  speedChart?.destroy();
  legChart?.destroy();
  speedChart = null;
  legChart = null;
}

function card(label: string, value: string, accent = false): string {
  return `<div class="rr-card${accent ? ' rr-card-accent' : ''}"><div class="rr-card-label">${escapeHtml(label)}</div><div class="rr-card-val">${escapeHtml(value)}</div></div>`;
}

function metres(v: number): string {
  return Number.isFinite(v) ? `${Math.round(v)} м` : RR_DASH;
}

function renderCards(): void {
  const d = rrData;
  const el = byId('rr-cards');
  if (!d || !el) return;
  const o = d.overall;
  el.innerHTML = [
    card('Дистанция', `${rrFmtDist(o.dist)} км`),
    card('Время гонки', rrFmtTime(d.raceTimeSec), true),
    card('В движении', rrFmtTime(o.moveTime)),
    card('Стоянки', rrFmtTime(o.stopTime)),
    card('Ср. скорость', `${rrFmtSpeed(o.avgSpeed)} км/ч`),
    card('Ср. в движении', `${rrFmtSpeed(o.moveSpeed)} км/ч`),
    card('Макс. скорость', `${rrFmtSpeed(o.maxSpeed)} км/ч`),
    card('Набор ↑', metres(o.elevGain)),
    card('Сброс ↓', metres(o.elevLoss)),
    card('Пропущено КП', d.missedCPs.length > 0 ? d.missedCPs.join(', ') : RR_DASH),
  ].join('');
}

function renderTable(): void {
  const d = rrData;
  const el = byId('rr-segments');
  if (!d || !el) return;
  if (d.segments.length === 0) {
    el.innerHTML = '<div class="rr-empty">Нет сегментов (трек не проходит через КП)</div>';
    return;
  }
  const classes = rrLegPaceClasses(d.segments);
  const rows = d.segments
    .map((leg, i) => {
      const cls = classes[i] === 'normal' ? '' : ` rr-${classes[i]}`;
      const cells = rrLegCells(leg, ' → ').map((c) => `<td>${escapeHtml(c)}</td>`).join('');
      return `<tr class="rr-row${cls}" data-leg="${i}" title="Клик — показать на карте">${cells}</tr>`;
    })
    .join('');
  el.innerHTML = `<table class="rr-table"><thead><tr>${RR_LEG_COLUMNS.map((c) => `<th>${escapeHtml(c)}</th>`).join('')}</tr></thead><tbody>${rows}</tbody></table>`;
  for (const tr of el.querySelectorAll<HTMLElement>('tr[data-leg]')) {
    const leg = d.segments[Number(tr.dataset.leg)];
    tr.addEventListener('click', () => rrZoomSegment(leg.fromIdx, leg.toIdx));
  }
}

function timeAt(i: number): number {
  if (!rrData) return 0;
  const times = rrReportTimes.get(rrData);
  const t = times ? times[i] : (rrPointTime(rrData.track, i) ?? 0);
  return Number.isFinite(t) ? t : 0;
}

function renderTimeline(): void {
  const d = rrData;
  const el = byId('rr-timeline');
  if (!d || !el) return;
  if (!d.raceTimeSec || d.segments.length === 0) {
    el.innerHTML = '<div class="rr-empty">Недостаточно данных</div>';
    return;
  }
  const t0 = timeAt(d.raceStartIdx);
  const total = timeAt(d.raceEndIdx) - t0;
  if (!(total > 0)) {
    el.innerHTML = '<div class="rr-empty">Нет временных данных</div>';
    return;
  }
  const bar = document.createElement('div');
  bar.className = 'rr-tl-bar';
  for (const iv of rrTimelineIntervals(d.segments)) {
    const block = document.createElement('div');
    block.className = `rr-tl-block rr-tl-${iv.kind}`;
    const width = ((timeAt(iv.to) - timeAt(iv.from)) / total) * 100;
    block.style.width = `max(${(Number.isFinite(width) ? Math.max(width, 0) : 0).toFixed(2)}%, 2px)`;
    const tip = document.createElement('span');
    tip.className = 'rr-tl-tip';
    tip.textContent = iv.kind === 'stop' ? `Стоянка ${rrFmtTime(iv.duration)}` : `${iv.leg.fromLabel}→${iv.leg.toLabel}`;
    block.append(tip);
    block.addEventListener('click', () => rrZoomSegment(iv.from, iv.to));
    bar.append(block);
  }
  const labels = document.createElement('div');
  labels.className = 'rr-tl-labels';
  for (const cp of d.hitCPs) {
    const span = document.createElement('span');
    span.className = 'rr-tl-label';
    const raw = ((timeAt(cp.trackIdx) - t0) / total) * 100;
    const left = Number.isFinite(raw) ? Math.min(Math.max(raw, 0), 100).toFixed(2) : '0';
    span.style.left = `${left}%`;
    // the stylesheet centres the label on its place but keeps it inside the bar's width
    span.style.setProperty('--rr-at', left);
    span.textContent = cp.label;
    labels.append(span);
  }
  el.replaceChildren(bar, labels);
}

function renderCharts(): void {
  destroyCharts();
  speedAnnotations = 0;
  const d = rrData;
  const missing = byId('rr-chart-missing');
  const Chart = chartCtor();
  if (missing) missing.hidden = Chart !== null;
  if (!d || !Chart) return;
  const speedCanvas = byId<HTMLCanvasElement>('rr-chart-speed');
  try {
    if (speedCanvas) {
      const speed = rrSpeedChartConfig(d, (rangeIndex) => {
        const p = rrData?.track.points[rangeIndex + rrData.raceStartIdx];
        if (p) rrShowCursor(p.lat, p.lng);
      });
      speedAnnotations = speed.annotations;
      speedChart = new Chart(speedCanvas, speed.config);
    }
    const legCanvas = byId<HTMLCanvasElement>('rr-chart-seg-speed');
    if (legCanvas && d.segments.length > 0) {
      const { values, classes } = rrLegChartSpeeds(d.segments);
      const colour = { fast: '#4adf7a', slow: '#e07070', normal: '#e0a050' };
      legChart = new Chart(legCanvas, {
        type: 'bar',
        data: {
          labels: d.segments.map((s) => `${s.fromLabel}→${s.toLabel}`),
          datasets: [{ label: 'Ср. скорость (км/ч)', data: values, backgroundColor: classes.map((c) => colour[c]), borderRadius: 4 }],
        },
        options: {
          responsive: true,
          maintainAspectRatio: false,
          animation: false,
          plugins: { legend: { display: false }, tooltip: { callbacks: { label: (item: { parsed: { y: number } }) => `${item.parsed.y} км/ч` } } },
          scales: { x: { ...rrAxis(''), title: { display: false }, grid: { display: false } }, y: rrAxis('км/ч') },
          onClick: (_e: unknown, elements: { index: number }[]) => {
            const leg = elements[0] && rrData?.segments[elements[0].index];
            if (leg) rrZoomSegment(leg.fromIdx, leg.toIdx);
          },
        },
      });
    }
  } catch (error) {
    console.warn('Race report charts failed:', error);
    destroyCharts();
    if (missing) missing.hidden = false;
  }
}

function removeOverlays(): void {
  const map = mapState.map;
  for (const layer of overlays) map?.removeLayer(layer);
  overlays = [];
  pathChunksShown = 0;
  pathLinesShown = 0;
  if (cursor) map?.removeLayer(cursor);
  cursor = null;
}

function badge(L: ReturnType<typeof leaflet>, lat: number, lng: number, text: string, cls: string): Leaflet.Marker {
  return L.marker([lat, lng], {
    interactive: false,
    keyboard: false,
    icon: L.divIcon({ className: 'rr-badge-anchor', html: `<span class="${cls}">${escapeHtml(text)}</span>`, iconSize: [0, 0], iconAnchor: [-8, 12] }),
  });
}

// toLocaleTimeString('ru-RU') as one formatter: the engine makes a formatter per call otherwise
let passageFormat: Intl.DateTimeFormat | null = null;
function passageTime(): Intl.DateTimeFormat {
  return (passageFormat ??= new Intl.DateTimeFormat('ru-RU', { hour: 'numeric', minute: 'numeric', second: 'numeric' }));
}

export function rrRenderMapOverlays(): void {
  removeOverlays();
  const map = mapState.map;
  const d = rrData;
  if (!map || !d) return;
  if (!map.getPane(RR_STOPS_PANE)) map.createPane(RR_STOPS_PANE).style.zIndex = String(RR_PATH_Z + 5);
  const L = leaflet();
  const pts = d.track.points;
  const add = (layer: Leaflet.Layer) => {
    layer.addTo(map);
    overlays.push(layer);
  };
  const groups = rrPathColorGroups(rrRangeSpeeds(d));
  add(createRacePathCanvas(pts, d.raceStartIdx, groups));
  pathChunksShown = groups.reduce((n, g) => n + g.parts.length, 0);
  pathLinesShown = overlays.length;
  for (const stop of d.overall.stops) {
    if (!Number.isFinite(stop.lat) || !Number.isFinite(stop.lng)) continue;
    // a pane above the path's canvas, with a renderer of its own there
    const m = L.circleMarker([stop.lat, stop.lng], { pane: RR_STOPS_PANE, radius: 8, color: '#e07070', fillColor: '#e07070', fillOpacity: 0.7, weight: 2 });
    m.bindPopup(`<b>Стоянка</b><br>${escapeHtml(rrFmtTime(stop.duration))}`);
    add(m);
  }
  for (const cp of d.hitCPs) {
    const p = pts[cp.trackIdx];
    if (!p) continue;
    const time = cp.time !== null ? ` ${passageTime().format(cp.time)}` : '';
    add(badge(L, p.lat, p.lng, `${cp.label}${time}`, 'rr-badge'));
  }
  for (const cp of d.cpHits) {
    if (cp.hit) continue;
    const p = d.route.points[cp.cpIdx];
    if (p) add(badge(L, p.lat, p.lng, `✕ ${cp.label}`, 'rr-badge rr-badge-missed'));
  }
}

function setupResize(): void {
  if (resizeReady) return;
  const handle = byId('rr-resize');
  const panel = byId('race-report-panel');
  if (!handle || !panel) return;
  resizeReady = true;
  handle.addEventListener('mousedown', (down) => {
    down.preventDefault();
    const startY = down.clientY;
    const startH = panel.getBoundingClientRect().height;
    const move = (e: MouseEvent) => {
      const h = Math.min(Math.max(startH - (e.clientY - startY), 150), window.innerHeight * 0.7);
      panel.style.height = `${h}px`;
      if (mapState.map) resizeMapView(mapState.map);
    };
    const up = () => {
      document.removeEventListener('mousemove', move);
      document.removeEventListener('mouseup', up);
      speedChart?.resize();
      legChart?.resize();
    };
    document.addEventListener('mousemove', move);
    document.addEventListener('mouseup', up);
  });
}

// Question dialogs wait for an answer: they are never moved or closed from here.
const KEEP_WINDOWS = new Set(['modal-dialog', 'modal-clear-confirm']);

/** Floating windows that cover the freshly opened panel move up above it, or close when they cannot fit. */
function clearWindowsOffPanel(panel: HTMLElement): void {
  const open = [...document.querySelectorAll<HTMLElement>('.modal-overlay.open')].filter((o) => !KEEP_WINDOWS.has(o.id) && isModalOpen(o.id));
  const wins = new Map(open.map((o) => [o.id, o.querySelector<HTMLElement>('.modal-win')]));
  const rect = (e: Element) => {
    const r = e.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  };
  const windows = [...wins].flatMap(([id, w]) => (w ? [{ id, rect: rect(w) }] : []));
  const mapTop = byId('map')?.getBoundingClientRect().top ?? 0;
  for (const step of rrMakeRoom(rect(panel), windows, mapTop)) {
    const w = wins.get(step.id);
    if (step.action === 'close' || !w) {
      closeModal(step.id);
      continue;
    }
    // placed as a drag would leave it
    const left = w.getBoundingClientRect().left;
    w.style.transform = 'none';
    w.style.right = 'auto';
    w.style.left = `${left}px`;
    w.style.top = `${step.top}px`;
  }
}

export function rrRender(): void {
  const d = rrData;
  const panel = byId('race-report-panel');
  if (!d || !panel) return;
  panel.hidden = false;
  panel.style.height = '280px';
  const info = byId('rr-info');
  if (info) info.textContent = `${d.track.name} × ${d.route.name} · ${d.hitCPs.length}/${d.cpHits.length} КП`;
  renderCards();
  renderTable();
  // the charts are made when their tab is shown (the panel opens on the legs): a chart drawn on
  // a hidden tab was most of a long report's render and was made again at the switch anyway
  destroyCharts();
  // the timeline too is built when its tab is shown: a long race has hundreds of stop blocks
  timelineOf = null;
  byId('rr-timeline')?.replaceChildren();
  setupResize();
  rrSwitchTab('segments');
  // the map gives up the panel's height before the overlays join it: the path is drawn once, at
  // the size it is seen at, not at the old size and again after the resize
  if (mapState.map) resizeMapView(mapState.map);
  rrRenderMapOverlays();
  clearWindowsOffPanel(panel);
}

export function rrSwitchTab(name: unknown): void {
  const tab: RrTab = name === 'charts' || name === 'timeline' ? name : 'segments';
  for (const b of document.querySelectorAll<HTMLElement>('#race-report-panel [data-rr-tab]')) b.classList.toggle('active', b.dataset.rrTab === tab);
  for (const c of document.querySelectorAll<HTMLElement>('#race-report-panel [data-rr-content]')) c.hidden = c.dataset.rrContent !== tab;
  if (tab === 'timeline' && rrData && timelineOf !== rrData) {
    timelineOf = rrData;
    renderTimeline();
  }
  if (tab === 'charts') {
    if (chartTimer) clearTimeout(chartTimer);
    chartTimer = setTimeout(() => {
      chartTimer = null;
      if (rrData) renderCharts();
    }, 50);
  }
}

export function rrZoomSegment(from: unknown, to: unknown): void {
  const d = rrData;
  const map = mapState.map;
  if (!d || !map) return;
  const a = Math.max(0, Math.floor(Number(from)));
  const b = Math.min(d.track.points.length - 1, Math.floor(Number(to)));
  if (!Number.isFinite(a) || !Number.isFinite(b) || b < a) return;
  const pts = d.track.points.slice(a, b + 1).filter((p) => Number.isFinite(p?.lat) && Number.isFinite(p?.lng));
  if (pts.length === 0) return;
  map.fitBounds(leaflet().latLngBounds(pts.map((p) => [p.lat, p.lng] as [number, number])).pad(0.15));
}

export function rrShowCursor(lat: unknown, lng: unknown): void {
  const map = mapState.map;
  if (!map || !rrData || typeof lat !== 'number' || typeof lng !== 'number' || !Number.isFinite(lat) || !Number.isFinite(lng)) return;
  if (cursor) cursor.setLatLng([lat, lng]);
  else {
    cursor = leaflet().circleMarker([lat, lng], { radius: 6, color: '#fff', weight: 2, fillColor: '#4a8adf', fillOpacity: 1, interactive: false });
    cursor.addTo(map);
  }
}

export function rrClose(): void {
  const panel = byId('race-report-panel');
  if (panel) panel.hidden = true;
  if (chartTimer) clearTimeout(chartTimer);
  chartTimer = null;
  removeOverlays();
  destroyCharts();
  timelineOf = null;
  setRrData(null);
  if (mapState.map) resizeMapView(mapState.map);
}

/** Closes the report when its track is the one removed. */
function rrTrackRemoved(trackId: number): void {
  if (rrData && rrData.track.id === trackId) rrClose();
}

let installed = false;

/** The report follows the model: a removed track takes its open report with it. */
export function installRaceReport(): void {
  if (installed) return;
  installed = true;
  modelEvents.on('trackRemoved', (track) => rrTrackRemoved(track.id));
}

export async function rrExportHTML(): Promise<void> {
  const d = rrData;
  if (!d) return;
  const html = rrExportDocument(d, new Date().toLocaleDateString('ru-RU'));
  if (await downloadText(rrExportFileName(d.track.name), 'text/html', html)) showToast('✓ Отчёт сохранён');
}

/** Read-out for automation. */
export function getRaceReportStatus(): { open: boolean; overlays: number; cursor: boolean; charts: number; annotations: number } {
  const registry = (globalThis as { Chart?: ChartGlobal }).Chart?.registry;
  // checkpoint lines count only when the annotation plugin is there to draw them
  const annotations = speedChart && registry?.plugins?.get?.('annotation') ? speedAnnotations : 0;
  // each path chunk counts as the overlay it shows, whichever line of its colour draws it
  return { open: rrData !== null, overlays: overlays.length - pathLinesShown + pathChunksShown, cursor: cursor !== null, charts: (speedChart ? 1 : 0) + (legChart ? 1 : 0), annotations };
}
