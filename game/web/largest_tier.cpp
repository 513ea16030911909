// The page leaves the largest tier's pictures out of its first download; its script (web/page.js)
// fetches them into the data folder when first asked. Without the page (the verifier under Node)
// the data folder is the disk's, which holds every tier.
#include "game/my_app.h"

#include <emscripten/emscripten.h>

namespace {

EM_JS(bool, askPageForLargestTier, (),
      { return !Module['largestTierReady'] || Module['largestTierReady'](); });

} // namespace

bool LargestTierReady() { return askPageForLargestTier(); }
