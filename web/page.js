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
    copySavesOnChange();
    removeRunDependency('saves');
  });
});

// The game writes every file it keeps whole, to a temporary name renamed into place, and removes
// what it no longer keeps (a round the board took, the rounds not sent on leaving): each such
// change in the working directory is copied to IndexedDB, so that a reload finds it.
function copySavesOnChange() {
  ['rename', 'unlink', 'rmdir'].forEach(function(change) {
    var done = FS[change];
    FS[change] = function(path) {
      var result = done.apply(FS, arguments);
      if (PATH_FS.resolve(path).indexOf('/saves/') == 0) Module['syncSaves']();
      return result;
    };
  });
}

// Copies the working directory to IndexedDB after a change; a change made while a copy is on its
// way is copied once that one ends.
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

// The page's notes to the player, over the game for a while.
function tell(text) {
  var notice = document.getElementById('notice');
  notice.textContent = text;
  notice.style.display = 'block';
  clearTimeout(tell.hiding);
  tell.hiding = setTimeout(function() { notice.style.display = 'none'; }, 10000);
}

// Once the game runs, the page may ask things of it (game/web/page_hooks.cpp).
function whenGameRuns(then) {
  Module['postRun'] = [].concat(Module['postRun'] || [], then);
}

// The world score board of the page's own site. Nothing is sent unless the player joins: the
// choice lives in the game's working folder as on the desktop (address, name and the key the game
// makes), so it is remembered with the saves; leaving stops sending and removes every round not yet
// sent, and keeps the name and key for a later join.
whenGameRuns(function() {
  var control = document.getElementById('board');
  var name = document.getElementById('board-name');
  var state = document.getElementById('board-state');
  var problem = document.getElementById('board-problem');
  function show() {
    var joined = ccall('spindrift_board_name', 'string', [], []);
    if (joined) name.value = joined;
    control.classList.toggle('joined', !!joined);
    state.textContent = joined ? 'on, as ' + joined : 'off';
  }
  document.getElementById('board-join').addEventListener('click', function(event) {
    event.preventDefault();
    problem.textContent = ccall('spindrift_join_board', 'string', ['string', 'string'],
                                [location.origin, name.value.trim()]);
    show();
    if (!problem.textContent) Module['canvas'].focus();
  });
  document.getElementById('board-leave-button').addEventListener('click', function(event) {
    event.preventDefault();
    ccall('spindrift_leave_board', null, [], []);
    problem.textContent = '';
    show();
    Module['canvas'].focus();
  });
  show();
  control.hidden = false;
});

// A round to watch, named as ?replay=ID: one the board verified, fetched from it while the game
// loads and played once the menu shows. The menu comes back after it, or at once when the round
// cannot be fetched or played, with a note saying why.
(function() {
  var id = new URLSearchParams(location.search).get('replay');
  if (id === null) return;
  var where = '/replays/' + id + '.replay';
  var file = /^\d{1,18}$/.test(id) ? fetchOk(where).then(function(response) { return response.arrayBuffer(); })
                                   : Promise.reject(new Error('no round is called ' + id));
  whenGameRuns(function() {
    file.then(function(bytes) {
      FS.writeFile('/watched.replay', new Uint8Array(bytes));
      var why = ccall('spindrift_watch', 'string', ['string'], ['/watched.replay']);
      if (why) return tell('The round ' + id + ' cannot be played: ' + why + '.');
      tell('Watching round ' + id + '. Escape pauses it.');
      followWatchedRound(id);
    }, function(error) {
      tell('The round ' + id + ' could not be fetched from the board (' + error.message + ').');
    });
  });
})();

function followWatchedRound(id) {
  var following = setInterval(function() {
    var score = Module['_spindrift_watched_score']();
    if (score == -1) return;
    clearInterval(following);
    tell(score == -2 ? 'The round ' + id + ' went another way than it was recorded.'
                     : 'The round ' + id + ' ended with a score of ' + score + '.');
  }, 250);
}
