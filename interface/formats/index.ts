// The formats' public surface: pure readers and writers of GPX and the OziExplorer files,
// the checkpoint matching, the registry's data side and the export plans.

export type { GpxParseResult, ParsedRoute, ParsedTrack, ParsedWaypoint, PltParseResult, RteParseResult, WptParseResult } from './parsed';
export type { LoadDetails, LoadGPXFile, LoadGPXRoutes, LoadGPXTracks, LoadGPXWaypoints, LoadMeta, LoadOptions, LoadPLT, LoadResult, LoadRTE, LoadWPT } from './load-types';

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

export { DEFAULT_GPX_LINE_WIDTH, DEFAULT_GPX_POINT_SIZE, DEFAULT_GPX_ROUTE_DASH, fillSpeedAndCourse, parseGpx } from './gpx-read';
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
export { droppedFileReader, exportFileName, fileBaseName, gpxSetName, syncFileName, syncStoredGpxName, wptSetName } from './names';
export type { FileReaderKind } from './names';
export { mergeSourceEntityIds, normalizeFileFormat, pruneLoadedSourceFiles, sourceFormatLabel, upsertLoadedSourceFile } from './registry';
export type { SourceFileEntry } from './registry';
export {
  exportRoutesGPX,
  exportRoutesRTE,
  exportSelectedGPX,
  exportTracksGPX,
  exportTracksPLT,
  exportWaypointsGPX,
  exportWaypointsWPT,
  NO_DATA_TO_SAVE,
  NO_ROUTES_TO_SAVE,
  NO_TRACKS_TO_SAVE,
  NO_VALID_TRACKS_TO_SAVE,
  NO_WAYPOINTS_TO_SAVE,
  NOTHING_CHOSEN,
  saveGpxChoices,
} from './export';
export type { ExportResult, SaveGpxChoices, SaveGpxSelection } from './export';
export { planSyncGpxFiles } from './sync-files';
export type { PlannedFile, PulledState, SyncKinds } from './sync-files';
