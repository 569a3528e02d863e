// velkora-cli: the headless front end.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argv;
  if (argc < 2) {
    std::fprintf(stderr, "usage: velkora-cli fields | run COMMAND [options] [FILE...]\n");
    return 2;
  }
  return 2;
}
