// Leaks inside the system's font libraries, which Qt loads and never frees,
// are not this program's; LeakSanitizer reads this list when it runs.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libfreetype.so\n";
}
