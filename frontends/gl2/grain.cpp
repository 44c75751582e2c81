// STUB: generated model.
#include "model.h"
Model model_grain = {};
