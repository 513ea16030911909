// The desktop's data folder holds every tier.
#include "game/my_app.h"

bool LargestTierReady() { return true; }
