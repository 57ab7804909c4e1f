// The map tools that arrive with later subsystems (track drawing and editing, route building,
// the ruler, the area download, the GPX save dialog, road routing). The mode switch, the map click
// dispatch, the context menus and the keyboard handler call them through this one table; each tool
// fills in its own entries with setToolHooks. Until then a tool is absent: its state queries answer
// "not active", and the operations a user starts directly answer "В разработке".
import type { LatLngLike } from '../model';
import { notReady } from './toolbar';

export interface RoutePointOptions {
  radius?: number;
  waypointId?: string | null;
}

export interface ToolHooks {
  // track drawing and editing
  startNewTrack(): void;
  isTrackDrawing(): boolean;
  addTrackPoint(position: LatLngLike): void;
  finishTrackDraw(): void;
  cancelTrackDraw(): void;
  isTrackEditing(): boolean;
  finishTrackEdit(): void;
  cancelTrackEdit(): void;
  // checkpoint route building
  startNewRoute(): void;
  /** A route is being built (new or edited). */
  isRouteBuilding(): boolean;
  /** A route is being built and the mode is "route" or "routeedit": waypoint clicks become checkpoints. */
  isRouteCaptureMode(): boolean;
  routeBuildPointCount(): number;
  addRoutePoint(position: LatLngLike, label: string, options: RoutePointOptions): void;
  removeLastRouteBuildPoint(): void;
  finishRouteDraw(): void;
  cancelRouteDraw(): void;
  // ruler
  addRulerPoint(position: LatLngLike): void;
  startRulerFrom(position: LatLngLike): void;
  clearRuler(): void;
  updateRulerPanel(): void;
  // area tile download
  startAreaSelection(): void;
  /** The download-area picker takes map clicks itself. */
  isAreaSelecting(): boolean;
  // GPX save dialog
  openSaveGpxDialog(): void;
  // road routing
  /** The routing window is waiting for a map click to pick an endpoint; it takes that click itself. */
  isRoutePickActive(): boolean;
  /** The map click of a pick: the endpoint takes the position. */
  pickRouteEndpoint(position: LatLngLike): void;
  routeFromHere(position: LatLngLike): void;
  routeToHere(position: LatLngLike): void;
}

const no = () => false;
const nothing = () => {};

export const toolHooks: ToolHooks = {
  startNewTrack: notReady,
  isTrackDrawing: no,
  addTrackPoint: nothing,
  finishTrackDraw: nothing,
  cancelTrackDraw: nothing,
  isTrackEditing: no,
  finishTrackEdit: nothing,
  cancelTrackEdit: nothing,
  startNewRoute: notReady,
  isRouteBuilding: no,
  isRouteCaptureMode: no,
  routeBuildPointCount: () => 0,
  addRoutePoint: nothing,
  removeLastRouteBuildPoint: nothing,
  finishRouteDraw: nothing,
  cancelRouteDraw: nothing,
  addRulerPoint: nothing,
  startRulerFrom: notReady,
  clearRuler: nothing,
  updateRulerPanel: nothing,
  startAreaSelection: notReady,
  isAreaSelecting: no,
  openSaveGpxDialog: notReady,
  isRoutePickActive: no,
  pickRouteEndpoint: nothing,
  routeFromHere: notReady,
  routeToHere: notReady,
};

/** Installs a tool's entries; later calls replace only the entries they name. */
export function setToolHooks(hooks: Partial<ToolHooks>): void {
  for (const key of Object.keys(hooks) as (keyof ToolHooks)[]) {
    if (typeof hooks[key] === 'function') (toolHooks as unknown as Record<string, unknown>)[key] = hooks[key];
  }
}

/** Runs a tool entry; a failing tool is logged and reads as inactive. */
export function callTool<K extends keyof ToolHooks>(key: K, ...args: Parameters<ToolHooks[K]>): ReturnType<ToolHooks[K]> | undefined {
  try {
    return (toolHooks[key] as (...a: unknown[]) => ReturnType<ToolHooks[K]>)(...args);
  } catch (error) {
    console.warn(`Tool hook ${key} failed:`, error);
    return undefined;
  }
}
