// Signatures of the loaders that apply what the readers return: they create the sets,
// waypoints, tracks and routes through the model, draw them, register the file and toast.
// They belong to the open flow; interface/formats/README.md describes each step.

export interface LoadMeta {
  /** Full path of the opened file, or the bare name when it came from a picker or a drop. */
  path?: string | null;
  format?: string;
}

export interface LoadOptions {
  /** No toast, no window opened, no map fit. */
  silent?: boolean;
  meta?: LoadMeta;
  /** The whole-file loader registers the file once itself. */
  skipSourceRegistry?: boolean;
  /** Answer the count and the new ids instead of the count alone. */
  returnDetails?: boolean;
}

export interface LoadDetails {
  count: number;
  /** Waypoint ids, or track and route ids as decimal text. */
  ids: string[];
}

export type LoadResult = number | LoadDetails;

export type LoadGPXWaypoints = (text: string, fileName: string, options?: LoadOptions) => LoadResult;
export type LoadGPXTracks = (text: string, fileName: string, options?: LoadOptions) => LoadResult;
export type LoadGPXRoutes = (text: string, fileName: string, options?: LoadOptions) => LoadResult;
export type LoadGPXFile = (text: string, fileName: string, meta?: LoadMeta) => void;
export type LoadWPT = (text: string, fileName: string, meta?: LoadMeta) => void;
export type LoadPLT = (text: string, fileName: string, meta?: LoadMeta) => void;
export type LoadRTE = (text: string, fileName: string, meta?: LoadMeta) => void;
