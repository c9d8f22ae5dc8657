// The Windows build of the unit tests: what <sys/wait.h> gives, from PosixStubs.h.
#pragma once
#include "PosixStubs.h"
