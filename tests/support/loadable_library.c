/* The shared library that the loading tests open by its path. */
int RzLoadableAnswer(void) { return 42; }
