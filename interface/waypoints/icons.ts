// Symbols offered for waypoints: the four groups of the properties dialog's picker and the
// drop-down of the bulk editor.

export interface IconChoice {
  symbol: string;
  tooltip: string;
}

export interface IconGroup {
  title: string;
  icons: readonly IconChoice[];
}

const group = (title: string, pairs: ReadonlyArray<readonly [string, string]>): IconGroup => ({
  title,
  icons: pairs.map(([symbol, tooltip]) => ({ symbol, tooltip })),
});

export const ICON_GROUPS: readonly IconGroup[] = [
  group('Основные', [
    ['⬤', 'Кружок'],
    ['◆', 'Ромб'],
    ['▲', 'Треугольник'],
    ['■', 'Квадрат'],
    ['★', 'Звезда'],
    ['✚', 'Крест'],
    ['✕', 'Х-метка'],
    ['🚩', 'Флажок'],
    ['🏁', 'Финиш'],
    ['🟢', 'Старт'],
  ]),
  group('Навигация', [
    ['📍', 'Метка'],
    ['🎯', 'Цель'],
    ['⚠', 'Опасность'],
    ['🚧', 'Преграда'],
    ['↗', 'Поворот'],
    ['⬆', 'Прямо'],
    ['🔄', 'Разворот'],
    ['🅿', 'Парковка'],
    ['🛤', 'Брод'],
    ['🌊', 'Река'],
  ]),
  group('Объекты', [
    ['🏠', 'Дом'],
    ['🏢', 'Здание'],
    ['⛺', 'Палатка'],
    ['🏕', 'Лагерь'],
    ['⛽', 'Топливо'],
    ['💧', 'Вода'],
    ['🍽', 'Еда'],
    ['🏥', 'Медпункт'],
    ['🔧', 'Сервис'],
    ['📷', 'Фото'],
  ]),
  group('Транспорт и природа', [
    ['🚗', 'Машина'],
    ['🚙', 'Внедорожник'],
    ['🏍', 'Мотоцикл'],
    ['🚤', 'Лодка'],
    ['⚓', 'Якорь'],
    ['🌲', 'Лес'],
    ['⛰', 'Гора'],
    ['🏔', 'Перевал'],
    ['🪨', 'Камень'],
    ['🔥', 'Костёр'],
  ]),
];

/** The bulk editor's drop-down: value and label; the empty value changes nothing. */
export const BULK_ICON_OPTIONS: ReadonlyArray<{ value: string; label: string }> = [
  { value: '', label: '— не менять' },
  ...(
    [
      ['⬤', 'Кружок'],
      ['◆', 'Ромб'],
      ['▲', 'Треугольник'],
      ['■', 'Квадрат'],
      ['★', 'Звезда'],
      ['✚', 'Крест'],
      ['🚩', 'Флажок'],
      ['🏁', 'Финиш'],
      ['🟢', 'Старт'],
      ['📍', 'Метка'],
      ['🎯', 'Цель'],
      ['⚠', 'Опасность'],
      ['🏠', 'Дом'],
      ['⛺', 'Палатка'],
      ['⛽', 'Топливо'],
      ['💧', 'Вода'],
      ['🚗', 'Машина'],
      ['⚓', 'Якорь'],
      ['📷', 'Фото'],
      ['🔥', 'Костёр'],
    ] as const
  ).map(([value, name]) => ({ value, label: `${value} ${name}` })),
];
