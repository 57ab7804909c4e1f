// The first-run guide: shown once per profile, only while nothing shows earlier use.
import { shellHooks } from './hooks';
import { ONBOARDING_DONE_KEY, onboardingDue } from './onboarding-rule';
import { readStored, writeStored } from './storage';

const OVERLAY_ID = 'onboarding-overlay';

const CARD = `
<div class="onboarding-card" role="dialog" aria-modal="true">
  <button type="button" class="onboarding-close" title="Закрыть" onclick="app.dismissOnboarding()">✕</button>
  <div class="onboarding-logo">🏆</div>
  <div class="onboarding-title">Velmora Desktop</div>
  <div class="onboarding-subtitle">Навигация для трофи-рейдов и экспедиций</div>
  <div class="onboarding-lines">
    <div>📍 <b>W</b> — добавить точку на карту</div>
    <div>〜 <b>T</b> — нарисовать трек</div>
    <div>⚑ <b>R</b> — создать маршрут по точкам</div>
    <div>📥 Перетащите GPX-файл на карту для импорта</div>
    <div>🗺 Переключайте карты кнопкой в тулбаре</div>
    <div>❓ Нажмите <kbd class="keycap">?</kbd> для списка горячих клавиш</div>
  </div>
  <button type="button" class="btn-primary onboarding-start" onclick="app.dismissOnboarding()">Начать работу</button>
</div>`;

export function shouldShowOnboarding(): boolean {
  try {
    return onboardingDue(readStored, shellHooks.workingDataCounts());
  } catch (error) {
    // Unknown data state: better no guide than a guide over someone's work.
    console.warn('First-run guide check failed:', error);
    return false;
  }
}

export function showOnboarding(): void {
  if (document.getElementById(OVERLAY_ID) || !shouldShowOnboarding()) return;
  const overlay = document.createElement('div');
  overlay.id = OVERLAY_ID;
  overlay.className = 'help-overlay onboarding-overlay';
  overlay.innerHTML = CARD;
  overlay.addEventListener('click', (event) => {
    if (event.target === overlay) dismissOnboarding();
  });
  document.body.appendChild(overlay);
}

export function dismissOnboarding(): void {
  document.getElementById(OVERLAY_ID)?.remove();
  writeStored(ONBOARDING_DONE_KEY, '1');
}
