// The Windows build of the unit tests: what <pwd.h> gives, from PosixStubs.h.
#pragma once
#include "PosixStubs.h"
