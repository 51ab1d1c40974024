// The page's start: the service worker registered, then the viewer started, all of one build of
// the site. The page, this script, the module and the service worker carry the build's id; a
// part of another build (a server half way through an update, an old file from some cache) is
// refused and the page loaded again once, which brings the site whole, else the page says so.
const BUILD = '@PISAREL_BUILD@';
const RELOADED = 'pisarel-build-reload'; // the session's one reload, for the build it was for

class OtherBuild extends Error {}

function refuse() {
  const tried = sessionStorage.getItem(RELOADED);
  if (tried !== BUILD) {
    sessionStorage.setItem(RELOADED, BUILD);
    location.reload();
    return;
  }
  sessionStorage.removeItem(RELOADED);
  const message = document.getElementById('message');
  message.textContent =
    'Части сайта — из разных его версий (сайт обновляется), и документы ' +
    'не показываются. Обновите страницу немного позже.';
  message.hidden = false;
}

async function boot() {
  // First of all, so that nothing the page meets later (a bad address, a failed module) keeps
  // the site from working offline next time. Where the worker cannot be had (a page opened from
  // a file, a browser that refuses it) the viewer works the same, only not offline.
  if ('serviceWorker' in navigator && location.protocol !== 'file:')
    navigator.serviceWorker.register('sw.js').catch(() => {});
  const page = document.querySelector('meta[name="pisarel-build"]')?.content;
  if (page !== BUILD) return refuse();
  let main;
  try {
    main = await import('./main.js'); // a script of another build may lack what this one imports
  } catch {
    return refuse();
  }
  try {
    await main.start(module => {
      if (module !== BUILD) throw new OtherBuild(`the module is of build ${module}`);
    });
  } catch (error) {
    if (error instanceof OtherBuild) return refuse();
    throw error;
  }
  if (sessionStorage.getItem(RELOADED) === BUILD) sessionStorage.removeItem(RELOADED);
}

boot();
