// A read-out of waypoint editing for automation (the browser suites): what the model holds and
// what the map shows for it.
import { mapState } from '../maps';
import { activeSetId, findWaypointByNum, undoStack, waypoints, waypointSets } from '../model';
import { isMarkerDraggable, isMarkerShown, shownCaptureCircle, shownMarkerLabel, waypointCanvasStatus } from './markers';
import { editorState } from './state';

export interface WaypointsStatus {
  mode: string;
  locked: boolean;
  activeSetId: number | null;
  undoDepth: number;
  /** Whether the markers are drawn on one canvas (many waypoints), how many it drew, how many are lifted off it. */
  canvas: { onCanvas: boolean; drawn: number; lifted: number };
  sets: Array<{ id: number; name: string; visible: boolean; nums: number[] }>;
  waypoints: Array<{
    num: number;
    id: string;
    name: string;
    desc: string;
    icon: string;
    color: string;
    radius: number;
    lat: number;
    lng: number;
    setId: number | null;
    source: string;
    syncedAt: string | null;
    onMap: boolean;
    draggable: boolean;
    /** Text of the marker's label as drawn. */
    label: string | null;
    /** The capture circle: a map circle beside DOM markers, drawn on the waypoint canvas with canvas markers. */
    circle: { radius: number; lat: number; lng: number; onMap: boolean; color: string; fillColor: string; fillOpacity: number } | null;
  }>;
}

export function getWaypointsStatus(): WaypointsStatus {
  return {
    mode: editorState.currentMode,
    locked: editorState.objectsLocked,
    activeSetId,
    undoDepth: undoStack.length,
    canvas: waypointCanvasStatus(),
    sets: waypointSets.map((s) => ({ id: s.id, name: s.name, visible: s.visible, nums: s.waypoints.map((wp) => wp.wpData.num) })),
    waypoints: waypoints.map((wp) => {
      const d = wp.wpData;
      const circle = shownCaptureCircle(wp);
      return {
        num: d.num,
        id: d.id,
        name: d.name,
        desc: d.desc,
        icon: d.icon,
        color: d.color,
        radius: d.radius,
        lat: d.lat,
        lng: d.lng,
        setId: wp.setId,
        source: d.source,
        syncedAt: d.syncedAt,
        onMap: isMarkerShown(wp),
        draggable: isMarkerDraggable(wp),
        label: shownMarkerLabel(wp),
        circle: circle
          ? { radius: circle.radius, lat: circle.lat, lng: circle.lng, onMap: circle.onMap, color: circle.color, fillColor: circle.fillColor, fillOpacity: circle.fillOpacity }
          : null,
      };
    }),
  };
}

/** The map-container pixel of a waypoint's marker centre, for pointer-driven tests. */
export function waypointPixel(num: unknown): { x: number; y: number } | null {
  const wp = findWaypointByNum(num);
  const map = mapState.map;
  if (!wp || !map) return null;
  const c = map.latLngToContainerPoint([wp.wpData.lat, wp.wpData.lng]);
  return { x: c.x, y: c.y };
}
