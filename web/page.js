// The page's side of the host, run before the program starts.

// The working directory holds the saves (the state file and the replays) and lives in the
// browser's IndexedDB: it is read back before the game starts, so the game finds its scores and
// settings where it left them.
Module['preRun'] = [].concat(Module['preRun'] || [], function() {
  FS.mkdir('/saves');
  FS.mount(IDBFS, {}, '/saves');
  FS.chdir('/saves');
  addRunDependency('saves');
  FS.syncfs(true, function(error) {
    if (error) console.warn('Spindrift: no saved games could be read (' + error + ')');
    removeRunDependency('saves');
  });
});

// Copies the working directory to IndexedDB after a save; a save made while a copy is on its way
// is copied once that one ends.
var savesCopying = false;
var savesChanged = false;
Module['syncSaves'] = function() {
  if (savesCopying) {
    savesChanged = true;
    return;
  }
  savesCopying = true;
  FS.syncfs(false, function(error) {
    if (error) console.warn('Spindrift: the game could not be saved (' + error + ')');
    savesCopying = false;
    if (savesChanged) {
      savesChanged = false;
      Module['syncSaves']();
    }
  });
};

// The full-screen key shows the canvas alone on the screen, or the page again. It switches from
// what the page shows: the player may have left full screen with the browser's own key, which the
// game does not see. The browser allows it only just after a key, click or touch, which the key
// always is.
Module['switchFullscreen'] = function() {
  var canvas = Module['canvas'];
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(function() {});
  } else if (canvas.requestFullscreen) {
    canvas.requestFullscreen().catch(function() {});
  }
};

// Whether the canvas's size on the page, or the device pixels to a CSS pixel, may have changed
// since the game last asked: it reads the size only then (web_game.cpp), not in every frame.
var canvasResized = true;
Module['canvasMayHaveResized'] = function() {
  var resized = canvasResized;
  canvasResized = false;
  return resized;
};
// Browsers show a pad to the page once a button of it is pressed there; until then there is none to
// ask after.
Module['padsSeen'] = false;
window.addEventListener('gamepadconnected', function() { Module['padsSeen'] = true; });

Module['preRun'].push(function() {
  function resized() { canvasResized = true; }
  new ResizeObserver(resized).observe(Module['canvas']);
  window.addEventListener('resize', resized);
});

// Quitting (the menu's quit, F4, or a runtime error's end) stops the game's frames and its sound,
// and the page says how to play again. The game's own frames keep the runtime alive, so it would
// otherwise go on.
Module['quit'] = function(status, toThrow) {
  Module['pauseMainLoop']();
  if (typeof AL != 'undefined' && AL.currentCtx) AL.currentCtx.audioCtx.suspend();
  if (Module['onExit']) Module['onExit'](status);
  throw toThrow;
};

// A page has no standard input: the runtime-error stop reads its end at once, as a program run
// without a debugger does, instead of asking the player in a dialog.
Module['stdin'] = function() { return null; };

// The largest tier's pictures (for canvases of 1231 pixels and more) are not in the first download,
// so small screens never pay for them: the game asks for them when its canvas needs them
// (game/web/largest_tier.cpp) and draws with the tier below until they are in the data folder. They
// come all together, the slim bar along the top of the page showing how far; a fetch that fails
// (offline) leaves the game at the tier below until the page is opened again.
var largestTier = 'not asked';
Module['largestTierReady'] = function() {
  if (largestTier == 'not asked') {
    largestTier = 'coming';
    fetchLargestTier().then(function() { largestTier = 'ready'; }, function(error) {
      largestTier = 'failed';
      console.warn('Spindrift: the largest pictures could not be fetched (' + error + ')');
    });
  }
  return largestTier == 'ready';
};

function fetchOk(url) {
  return fetch(url).then(function(response) {
    if (!response.ok) throw new Error(url + ': ' + response.status);
    return response;
  });
}

function fetchLargestTier() {
  var bar = document.getElementById('largest-tier');
  function showProgress(done, total) {
    bar.style.display = done < total ? 'block' : 'none';
    bar.firstElementChild.style.width = (100 * done / total) + '%';
  }
  var passedWorker = !!(navigator.serviceWorker && navigator.serviceWorker.controller);
  return fetchOk('largest-tier.json').then(function(response) { return response.json(); }).then(function(pictures) {
    var total = pictures.reduce(function(sum, picture) { return sum + picture.size; }, 0);
    var done = 0;
    showProgress(done, total);
    return Promise.all(pictures.map(function(picture) {
      return fetchOk('largest-tier/' + picture.path).then(function(response) { return response.arrayBuffer(); })
          .then(function(bytes) {
            done += picture.size;
            showProgress(done, total);
            return bytes;
          });
    })).then(function(contents) {
      pictures.forEach(function(picture, i) {
        FS.writeFile('/spindrift/data/' + picture.path, new Uint8Array(contents[i]));
      });
      if (!passedWorker) keepLargestTierOffline(pictures);
    }, function(error) {
      showProgress(total, total);
      throw error;
    });
  });
}

// The service worker caches the largest tier as it passes. A first visit may fetch it before the
// worker runs the page: the worker is asked to keep it once it does, so that it plays offline too.
function keepLargestTierOffline(pictures) {
  var workers = navigator.serviceWorker;
  if (!workers) return;
  function askWorker() {
    workers.controller.postMessage({keep: pictures.map(function(picture) { return 'largest-tier/' + picture.path; })});
  }
  if (workers.controller) {
    askWorker();
  } else {
    workers.addEventListener('controllerchange', askWorker, {once: true});
  }
}
