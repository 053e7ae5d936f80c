// The served page keeps a copy of itself for the next visit, with the
// network gone too (service-worker.js). Not from disk, nor for the
// self-contained page, which has no manifest.

// Called once the page has loaded every file it needs: a new build's worker
// waiting meanwhile may then take over without mixing two builds' files.
export function keepOffline() {
  if (
    location.protocol === 'file:' ||
    !('serviceWorker' in navigator) ||
    !document.querySelector('link[rel="manifest"]')
  )
    return;
  const takeOver = (worker) => {
    if (!worker) return;
    const ask = () => {
      if (worker.state === 'installed') worker.postMessage('take-over');
    };
    worker.addEventListener('statechange', ask);
    ask();
  };
  navigator.serviceWorker
    .register(new URL('service-worker.js', import.meta.url))
    .then((registration) => {
      takeOver(registration.waiting);
      takeOver(registration.installing);
      registration.addEventListener('updatefound', () => takeOver(registration.installing));
    })
    .catch(() => {
      // No copy for offline use (storage off, say): the page works on.
    });
}
