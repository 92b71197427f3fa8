/* A rig adapter: Hello, then every Targets answered with the forces of `measure`.
   Usage: spring_adapter PORT K  (a linear spring F = K d on every DOF it controls) */
#include <stdio.h>
#include <stdlib.h>

#include "quelvra_substructure.h"

static const char* measure(void* user, int step, const double* targets, int target_count,
                           double* forces, int force_count) {
  const double k = *(const double*)user;
  (void)step;
  (void)target_count;
  /* A rig would command the actuators to the targets here and read its load cells. */
  for (int i = 0; i < force_count; ++i) forces[i] = k * targets[i];
  return NULL;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: spring_adapter PORT K\n");
    return 2;
  }
  double k = strtod(argv[2], NULL);
  quelvra_link* link = quelvra_connect("127.0.0.1", atoi(argv[1]), 30.0);
  /* One value per DOF (Pelvaro); keep: an evaluation followed by a test. */
  int status = link ? quelvra_serve(link, 1, 1, measure, &k) : QUELVRA_SERVE_LINK_LOST;
  if (status != QUELVRA_SERVE_ENDED) fprintf(stderr, "spring_adapter: %s\n", quelvra_last_error());
  quelvra_close(link);
  return status == QUELVRA_SERVE_ENDED ? 0 : 1;
}
