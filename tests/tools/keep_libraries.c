// Preloaded by the sanitizer pass: dlclose does nothing, so that a library loaded at run time
// (the GL driver, sound plugins) is still mapped when the leak checker runs at exit. Unloaded,
// its frames read "<unknown module>" and no suppression can name it.
int dlclose(void* handle) {
  (void)handle;
  return 0;
}
