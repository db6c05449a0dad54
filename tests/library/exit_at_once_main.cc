// Installed in place of the agent: leaves a mark at the path of its first
// argument, so a test knows it was started, and ends at once without
// serving anything.
#include <fstream>

int main(int argc, char** argv) {
  if (argc > 1) std::ofstream(argv[1]) << "started\n";
  return 3;
}
