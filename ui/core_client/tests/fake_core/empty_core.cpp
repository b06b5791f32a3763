// A shared library without the core's entries: what a wrong file of the core's name looks like.
extern "C" __attribute__((visibility("default"))) int kv_unrelated(void) { return 0; }
