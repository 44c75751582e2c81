// STUB: being written.
#include "coopwell.h"
const RasterOps *raster = nullptr;
void PollKeys() {}
void RenderFrame() {}
void RenderBackground() {}
int main() { return 0; }
