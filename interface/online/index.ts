// The online tools: place search in the toolbar and road routing.
import { setToolHooks } from '../shell/tool-hooks';
import { installSearchBox } from './search/search-box';
import { installRouting, isRoutePickActive, pickRouteEndpoint, routeFromHere, routeToHere } from './routing/routing';

export { addWaypointFromSearch, clearSearch, goToSearchResult, onSearchInput, searchMarkerPosition, searchResultAction } from './search/search-box';
export {
  activeOsrmRoute,
  calculateOsrmRoute,
  centerOsrmRoute,
  clearOsrmRoute,
  deleteOsrmRoute,
  getRoutingStatus,
  saveOsrmRouteAsTrack,
  selectOsrmRoute,
  setRoutePoint,
  startRoutePick,
  swapRouteEndpoints,
  toggleOsrmRouteVisible,
} from './routing/routing';
export { osrmLayerStatus } from './routing/route-layers';

export function installSearchAndRouting(): void {
  installSearchBox();
  installRouting();
  setToolHooks({ isRoutePickActive, pickRouteEndpoint, routeFromHere, routeToHere });
}
