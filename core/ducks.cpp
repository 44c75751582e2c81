// STUB: the ducks are being written.
#include "coopwell.h"
void MoveDucks() {}
void CollisionDetect() {}
void FrobRandom() {}
int popcount(int v) { return __builtin_popcount(v); }
int DuckSprite(int) { return 0; }
