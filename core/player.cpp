// STUB: the farmer's movement and the lifts are being written.
#include "coopwell.h"
void MovePlayer() {}
int MoveSideways() { return 0; }
void PlayerGrabLadder(int) {}
void AnimatePlayer() {}
void StartPlayerJump() {}
void PlayerJump() {}
void PlayerHitLift() {}
void MoveLift() {}
int PlayerStep() { return 0; }
