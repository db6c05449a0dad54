// Test programs on Windows read what they capture from standard error back
// in binary mode, so the CR LF line ends the log writes arrive unchanged.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

int BinaryFileMode() {
  _fmode = _O_BINARY;
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return 0;
}

const int kFileMode = BinaryFileMode();

}  // namespace
