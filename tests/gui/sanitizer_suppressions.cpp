// Leaks inside the system's font libraries, which Qt loads and never frees,
// are not this program's; LeakSanitizer reads this list when it runs.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libfreetype.so\n";
}

// ThreadSanitizer, for the same reason: the system's Qt is not instrumented,
// so the locks of its own thread pool (the raster engine draws and converts
// images on pooled threads) are invisible and its allocations and copies
// between those threads look like races. Ignoring the interceptors called
// from inside Qt's libraries hides only Qt's own memory traffic; every
// access made by this program's code, called from Qt or not, is still
// checked.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so\n"
         "called_from_lib:libQt6Gui.so\n";
}
