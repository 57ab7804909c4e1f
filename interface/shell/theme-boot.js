// Runs in the head before anything paints: apply the stored theme at once.
try {
  var t = localStorage.getItem('vmd-theme');
  if (t === 'light' || t === 'dark') document.documentElement.setAttribute('data-theme', t);
} catch (e) { /* storage unavailable: keep the default theme */ }
