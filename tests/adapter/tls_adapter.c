/* A rig adapter over TLS through the C interface: a spring of stiffness 100 per DOF.
   Usage: tls_adapter PORT COORDINATOR_FINGERPRINT CERTIFICATE KEY */
#include <stdio.h>
#include <stdlib.h>

#include "quelvra_substructure.h"

static const char* spring(void* user, int step, const double* targets, int target_count,
                          double* forces, int force_count) {
  (void)user;
  (void)step;
  (void)target_count;
  for (int i = 0; i < force_count; ++i) forces[i] = 100.0 * targets[i];
  return NULL;
}

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  quelvra_link* link =
      quelvra_connect_tls(NULL, atoi(argv[1]), 0.0, argv[3], argv[4], argv[2], NULL);
  if (!link) {
    fprintf(stderr, "c: %s\n", quelvra_last_error());
    return 1;
  }
  const int status = quelvra_serve(link, 1, 0, spring, NULL);
  quelvra_close(link);
  return status == QUELVRA_SERVE_ENDED ? 0 : 1;
}
