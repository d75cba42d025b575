#pragma once
// Arc2Circle: each selected arc gives way to a full circle with its centre, radius and display
// properties.

#include "core/CommandResult.h"

CommandResult RunArc2Circle();
