// How the farmer and the ducks are posed in coopwell-gl2: the three pose values that the joints
// of their models read, and the pose matrix of each joint code. No GL here.
#pragma once

// Legs' swing and beak opening; the big duck's wings' lift (radians).
extern float sprite_angle1;
// Arms' swing and the duck's bend (radians).
extern float sprite_angle2;
// Legs' shift along the model's up axis; the big duck's wings' shift along its body (model units).
extern float sprite_mov1;

// Sets the pose values for the farmer and returns his facing (1 right, 2 climbing, 3 left).
int FarmerPose();
// Sets the pose values for live duck i and returns its facing.
int DuckPose(int i);
// Sets the pose values for the big duck, its wings raised or lowered by big_duck_frame as its
// sprites show them, and returns its facing (1 right, 3 left).
int BigDuckPose();
// The pose matrix of a joint code under the current pose values.
void JointPose(float *m, char joint);
