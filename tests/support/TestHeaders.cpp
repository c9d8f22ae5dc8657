// The file the test programs' precompiled header is made with
// (tests/CMakeLists.txt); it holds nothing of its own.
