// When to say that the base layer's tiles do not load: after a few failures in a row with no tile
// loaded in between (a lone missing tile at a coverage edge says nothing about the connection).
// Said once, cleared by the next loaded tile or by a change of the base layer.

export const TILE_FAILURES_FOR_NOTICE = 4;

export const TILE_NOTICE_TEXT = 'Нет связи с сервером карты — тайлы не загружаются';

export interface TileHealth {
  /** Failures since the last loaded tile (or the layer switch). */
  failures: number;
  noticeShown: boolean;
}

export function freshTileHealth(): TileHealth {
  return { failures: 0, noticeShown: false };
}

export function afterTileFailure(s: TileHealth): TileHealth {
  const failures = s.failures + 1;
  return { failures, noticeShown: s.noticeShown || failures >= TILE_FAILURES_FOR_NOTICE };
}

export function afterTileLoaded(_s: TileHealth): TileHealth {
  return freshTileHealth();
}
