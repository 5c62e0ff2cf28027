#include "VisualiserFixture.h"
