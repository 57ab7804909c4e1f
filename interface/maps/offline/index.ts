// What the area download uses of the offline maps.
export { ensureOfflineMapsDir } from './maps-folder';

// PLACEHOLDER until the offline window arrives: replaced by its scanOfflineMaps at the merge.
export async function scanOfflineMaps(): Promise<void> {}
