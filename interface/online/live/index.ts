// What the document entry and the markup registry use of live monitoring.
export {
  getLivePollTiming,
  getLiveStatus,
  installLive,
  liveCancelGroupEdit,
  liveChangeStatus,
  liveDeleteGroup,
  liveHandleGroupChange,
  liveSaveGroup,
  liveSetCollapsed,
  liveStartGroupEdit,
  liveZoomToRow,
  openLiveGroupsManager,
  toggleLive,
  toggleLiveMyTrails,
} from './live';
export { liveMarkerPixel, liveShowAll } from './markers';
export { livePickGroupColor, renderLiveGroupPalette } from './groups-window';
export { setLiveIdentitySource } from './identity';
export type { LiveIdentity } from './identity';
