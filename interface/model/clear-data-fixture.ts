// The working data the clear-data units start from, made through the model's operations of the
// instance under test (each test loads a fresh one).
type Model = typeof import('./index');

const at = (lat: number, lng = 37) => ({ lat, lng });

/** Two sets with waypoints (the second hidden), an empty set, an orphan, a hidden track, a route, two documents, a registry entry. */
export function makeClearData(model: Model) {
  const a = model.ensureActiveSet();
  const w1 = model.addWaypointRecord(at(55), 'a1')!;
  model.addWaypointRecord(at(55.01), 'a2');
  const b = model.createWaypointSet('Лес');
  model.addWaypointRecord(at(56), 'b1');
  model.setWaypointSetVisibility(b.id, false);
  model.createWaypointSet('Пустой');
  // an orphan: its set was deleted, then its deletion undone
  const c = model.createWaypointSet('Временный');
  const orphan = model.addWaypointRecord(at(57), 'o1')!;
  model.deleteWaypointRecord(orphan);
  model.removeWaypointSetRecord(c.id);
  model.undoLastAction();
  const track = model.makeTrackRecord([at(55), at(55.1), at(55.2)], 'Утро', { visible: false });
  model.appendTrack(track);
  const route = model.makeRouteRecord([at(55), at(55.1)], '');
  model.appendRoute(route);
  model.addImportedGpxFile({ id: 'gpx-a', name: 'a.gpx', content: 'x', importedAt: '2024-05-01T10:20:30Z' });
  model.addImportedGpxFile({ id: 'gpx-b', name: '', content: 'y' });
  model.putLoadedSourceFile(model.makeLoadedSourceRecord({ name: 'a.gpx', format: 'gpx', entityIds: { waypoints: [w1.wpData.id] } }));
  model.putLoadedSourceFile(model.makeLoadedSourceRecord({ name: 't.plt', format: 'plt', entityIds: { tracks: [String(track.id)] } }));
  return { a, b, track, route };
}
