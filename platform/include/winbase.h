// Declarations are added here by the platform layer that implements them.
#pragma once

#include "windef.h"
