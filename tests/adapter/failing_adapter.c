/* A rig adapter whose measurement fails at the third Targets. Usage: failing_adapter PORT */
#include <stdlib.h>

#include "quelvra_substructure.h"

static const char* measure(void* user, int step, const double* targets, int target_count,
                           double* forces, int force_count) {
  int* calls = (int*)user;
  (void)step;
  (void)target_count;
  /* The count lives in main and is reached through `user`, so it lasts from call to call. The
     third call returns its reason before any force is written. */
  if (++*calls == 3) return "load cell 2 saturated";
  for (int i = 0; i < force_count; ++i) forces[i] = 100000.0 * targets[i];
  return NULL;
}

int main(int argc, char** argv) {
  int calls = 0;
  quelvra_link* link = quelvra_connect("127.0.0.1", argc > 1 ? atoi(argv[1]) : 1630, 20.0);
  if (!link) return 1;
  /* One target and one force per step, so `measure` scales a single displacement. */
  const int status = quelvra_serve(link, 1, 1, measure, &calls);
  quelvra_close(link);
  return status == 0 ? 0 : 1;
}
