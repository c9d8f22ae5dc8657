// The Windows build of the unit tests: what <grp.h> gives, from PosixStubs.h.
#pragma once
#include "PosixStubs.h"
