// The formats' public surface and the only one: pure readers and writers of GPX and the
// OziExplorer files, their decoding, the checkpoint matching and the file-name rules.

export type { GpxParseResult, ParsedRoute, ParsedTrack, ParsedWaypoint, PltParseResult, RteParseResult, WptParseResult } from './parsed';

export {
  decodeXmlEntities,
  parseXml,
  scanXml,
  xmlAttribute,
  xmlDescendantsByLocalName,
  xmlDirectChildByLocalName,
  xmlExtensionsElement,
  xmlExtensionText,
  xmlFirstDescendantByLocalName,
  xmlLocalName,
  xmlTextByLocalNames,
  xmlTextContent,
} from './xml';
export type { XmlElement, XmlEvents, XmlNode } from './xml';

export { DEFAULT_SYMBOL, garminSymbolMap, garminToEmoji } from './symbols';

export { DEFAULT_GPX_LINE_WIDTH, DEFAULT_GPX_POINT_SIZE, DEFAULT_GPX_ROUTE_DASH, fillSpeedAndCourse, gpxReading, parseGpx } from './gpx-read';
export type { GpxReading } from './gpx-read';
export {
  buildGPXWithData,
  buildRoutesGPX,
  buildSyncRouteGPX,
  buildSyncTrackGPX,
  buildSyncWaypointsGPX,
  buildTracksGPX,
  buildWaypointsGPX,
  GPX_MIME_TYPE,
  GPX_NAMESPACE,
  gpxExtensionNamespace,
} from './gpx-write';
export type { GpxSelection, SyncWaypointInput } from './gpx-write';

export {
  dateToOziSerial,
  FEET_PER_METRE,
  formatOziDate,
  formatOziTime,
  hexToOziColor,
  isNullIslandCoord,
  OZI_NO_ALTITUDE,
  oziColorToHex,
  oziSerialToIso,
  parseOziLatLon,
  parseTrackLatLng,
} from './ozi-fields';
export {
  isTrackHeaderRow,
  isTrackPointRow,
  oziWaypointDescription,
  parseOziRouteWaypoint,
  parseOziTrackPointData,
  parseOziWaypointRadius,
  parsePlt,
  parseRte,
  parseWpt,
} from './ozi-read';
export { MAX_OZI_LINE, OZI_COMMA, oziTextField, splitOziLine } from './ozi-text';
export {
  buildOziTrackPointRow,
  buildOziWaypointRow,
  buildRoutesRTE,
  buildTracksPLT,
  buildWaypointsWPT,
  OZI_MIME_TYPE,
  pltExportableTracks,
} from './ozi-write';
export { decodeOziBytes, decodeWindows1251, decodeWindows1251Table, isValidUtf8 } from './decode';

export { findWaypointMatch, linkRouteCheckpoints, NAME_MATCH_DISTANCE_M, NEAREST_MATCH_DISTANCE_M, normalizeWaypointLabel } from './match';
export { exportFileName, fileBaseName, gpxSetName, syncFileName, syncStoredGpxName, wptSetName } from './names';
