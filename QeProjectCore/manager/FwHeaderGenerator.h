#pragma once
// The firmware header generator lives with the build's generators.
#include "QeProjectCore/build/FwHeaderGenerator.h"
