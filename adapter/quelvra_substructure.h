/* The substructure side of the coordinator's protocol, for writing a rig adapter in C or any
   language that calls C. One link is one substructure: connect, then either answer every
   Targets through a force function (quelvra_serve) or receive and send message by message.
   A link is used by one thread at a time. */
#ifndef QUELVRA_SUBSTRUCTURE_H
#define QUELVRA_SUBSTRUCTURE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct quelvra_link quelvra_link;

/* What quelvra_receive returns. */
enum quelvra_message_type {
  QUELVRA_CLOSED = -1, /* the coordinator closed the connection, or it broke */
  QUELVRA_TIMEOUT = 0, /* nothing arrived within the time given */
  QUELVRA_HELLO = 1,   /* the coordinator's reply: step holds the assigned number */
  QUELVRA_TEXT = 2,    /* text holds it, UTF-8 */
  QUELVRA_TARGETS = 4, /* step and count values */
  QUELVRA_RESET = 5,   /* the evaluation or test has ended */
  QUELVRA_STOP = 6     /* the run was stopped */
};

typedef struct quelvra_message {
  int type;             /* an enum quelvra_message_type */
  int step;             /* Targets: the step field (always 1 in a stiffness evaluation) */
  int count;            /* Targets: the number of values */
  const double* values; /* Targets: one per controlled DOF, ascending; in the boundary
                           coordinator three per DOF (d, v, a) */
  const char* text;     /* Text */
} quelvra_message;      /* values and text stay valid until the next quelvra_receive */

/* Connects to the coordinator at host:port and announces the substructure, trying again for
   retry_seconds while the coordinator is not listening yet. NULL when it fails; see
   quelvra_last_error. Sets TCP_NODELAY. */
quelvra_link* quelvra_connect(const char* host, int port, double retry_seconds);
/* Closes the connection (the coordinator then holds its run) and frees the link. */
void quelvra_close(quelvra_link* link);
/* The number the coordinator assigned, 0 before its reply. */
int quelvra_number(const quelvra_link* link);

/* Waits up to timeout_ms (-1: without limit) for the next message; returns its type. */
int quelvra_receive(quelvra_link* link, quelvra_message* message, int timeout_ms);

/* Each sends one whole message; 0 when sent, -1 when the connection is gone. */
int quelvra_send_forces(quelvra_link* link, const double* forces, int count);
int quelvra_send_text(quelvra_link* link, const char* utf8);
/* Asks the coordinator to stop the run. */
int quelvra_send_stop(quelvra_link* link);

/* Measures the restoring forces for one Targets: fills force_count forces (one per DOF, in the
   order of the targets) and returns NULL, or returns a text saying why it could not measure. */
typedef const char* (*quelvra_force_function)(void* user, int step, const double* targets,
                                              int target_count, double* forces, int force_count);

/* Answers every Targets with the forces of `force` until the coordinator ends the run: Stop,
   closing, or Reset unless keep is nonzero (keep: an evaluation followed by a test).
   values_per_dof is 1 for Pelvaro (displacements), 3 for Zivudideduz (d, v, a). When the force
   function fails, or the targets do not fit values_per_dof, the coordinator gets a Text with the
   reason and the connection is closed, so the run holds; no force is made up. Returns 0 when
   the coordinator ended the run, -1 on a failure (quelvra_last_error says which). */
int quelvra_serve(quelvra_link* link, int values_per_dof, int keep, quelvra_force_function force,
                  void* user);

/* Why the last call on this thread failed. */
const char* quelvra_last_error(void);

#ifdef __cplusplus
}
#endif

#endif
