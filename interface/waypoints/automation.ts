// A read-out of waypoint editing for automation (the browser suites): what the model holds and
// what the map shows for it.
import { mapState } from '../maps';
import { activeSetId, undoStack, waypoints, waypointSets } from '../model';
import { isMarkerDraggable, isMarkerShown } from './markers';
import { editorState } from './state';

export interface WaypointsStatus {
  mode: string;
  locked: boolean;
  activeSetId: number | null;
  undoDepth: number;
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
    circle: { radius: number; lat: number; lng: number; onMap: boolean; color: string; fillColor: string; fillOpacity: number } | null;
  }>;
}

export function getWaypointsStatus(): WaypointsStatus {
  const map = mapState.map;
  return {
    mode: editorState.currentMode,
    locked: editorState.objectsLocked,
    activeSetId,
    undoDepth: undoStack.length,
    sets: waypointSets.map((s) => ({ id: s.id, name: s.name, visible: s.visible, nums: s.waypoints.map((wp) => wp.wpData.num) })),
    waypoints: waypoints.map((wp) => {
      const d = wp.wpData;
      const circle = wp.view.circle;
      const icon = wp.view.marker?.getElement();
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
        label: icon?.querySelector('.wpt-marker-label')?.textContent ?? null,
        circle: circle
          ? {
              radius: circle.getRadius(),
              lat: circle.getLatLng().lat,
              lng: circle.getLatLng().lng,
              onMap: !!map && map.hasLayer(circle),
              color: String(circle.options.color),
              fillColor: String(circle.options.fillColor),
              fillOpacity: Number(circle.options.fillOpacity),
            }
          : null,
      };
    }),
  };
}
