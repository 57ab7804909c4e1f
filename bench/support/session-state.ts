// The synthetic working state of the session benches, built in the page (deterministic: same seed,
// same state): waypoints in five sets and tracks of points with elevation, time and speed.
// `BENCH_STATE_SCRIPT` defines `benchState(waypointCount, trackCount, pointCount)` for a page script.
export const BENCH_STATE_SCRIPT = `
function benchState(waypointCount, trackCount, pointCount) {
  let seed = 7;
  const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const waypoints = [];
  for (let i = 0; i < waypointCount; i++) {
    waypoints.push({ id: 'wp-bench-' + i, lat: 55 + rnd(), lng: 37 + rnd() * 2, name: 'КП ' + (i + 1), desc: i % 10 ? '' : 'описание точки ' + i,
      icon: i % 7 ? '⬤' : 'Flag, Blue', color: '#df7a4a', radius: i % 3 ? 30 : 0, num: i + 1, setId: 1 + (i % 5),
      createdAt: '2025-05-01T10:00:00.000Z', updatedAt: '2025-05-01T10:00:00.000Z', source: 'desktop', syncedAt: null });
  }
  const tracks = [];
  const start = Date.parse('2025-05-01T06:00:00Z');
  for (let k = 0; k < trackCount; k++) {
    const points = [], pointsData = [];
    let lat = 55 + rnd(), lng = 37 + rnd();
    for (let i = 0; i < pointCount; i++) {
      lat += (rnd() - 0.5) * 0.0004; lng += (rnd() - 0.5) * 0.0006;
      points.push({ lat, lng });
      pointsData.push({ ele: 150 + Math.round(rnd() * 50), time: new Date(start + i * 5000).toISOString(), speed: Math.round(rnd() * 200) / 10 });
    }
    tracks.push({ id: k + 1, name: 'Трек ' + (k + 1), color: '#4adf7a', width: 3, pointSize: 3, points, pointsData, visible: true,
      createdAt: '2025-05-01T10:00:00.000Z', updatedAt: '2025-05-01T10:00:00.000Z', source: 'desktop', syncedAt: null });
  }
  return { version: 1, waypointSets: [1, 2, 3, 4, 5].map((id) => ({ id, name: 'Набор ' + id, visible: true })), activeSetId: 1,
    waypoints, tracks, routes: [], gpxFiles: [], loadedSourceFiles: [] };
}
`;
