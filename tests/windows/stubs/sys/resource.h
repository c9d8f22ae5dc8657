// The Windows build of the unit tests: what <sys/resource.h> gives, from PosixStubs.h.
#pragma once
#include "PosixStubs.h"
