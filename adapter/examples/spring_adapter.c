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
  if (!link) {
    fprintf(stderr, "spring_adapter: %s\n", quelvra_last_error());
    return 1;
  }
  /* A connection lost during the run is made again (trying for 30 s) and takes its number
     back; a spring has no state to lose. */
  quelvra_set_reconnect(link, 1);
  /* One value per DOF (Pelvaro); keep: an evaluation followed by a test. */
  int status = quelvra_serve(link, 1, 1, measure, &k);
  if (status != QUELVRA_SERVE_ENDED) fprintf(stderr, "spring_adapter: %s\n", quelvra_last_error());
  quelvra_close(link);
  return status == QUELVRA_SERVE_ENDED ? 0 : 1;
}
