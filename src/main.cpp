#include "model/demo_project.h"

int main() {
  const quivertane::Project demo = quivertane::demo_project(44100.0f);
  (void)demo;
  return 0;
}
