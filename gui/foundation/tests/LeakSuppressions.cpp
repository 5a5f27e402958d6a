// fontconfig keeps its caches until process exit; Qt's offscreen platform
// loads it for every widget test. Not our leak. Exported so that the
// sanitizer runtime finds it.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
