/* The substructure side of the coordinator's protocol, for writing a rig adapter in C, C++ or
   any language that calls C. One link is one substructure: connect, then either answer every
   Targets through a force function (quelvra_serve) or receive and send message by message.
   A link is used by one thread at a time; different links may be used by different threads.

   Lifetimes: a link belongs to the caller from quelvra_connect until quelvra_close. Every
   pointer the library hands out (a message's values and text, quelvra_last_error,
   quelvra_version) is owned by the library and never freed by the caller; how long each stays
   valid is said where it is returned. Pointers the caller passes in are only read during the
   call, never kept. */
#ifndef QUELVRA_SUBSTRUCTURE_H
#define QUELVRA_SUBSTRUCTURE_H

/* The version of this header. quelvra_version() tells that of the library loaded; the library
   keeps its major version (the number in its file name, libquelvra_substructure.so.1) while
   every program built against an older header of the same major version still runs with it. */
#define QUELVRA_SUBSTRUCTURE_VERSION_MAJOR 1
#define QUELVRA_SUBSTRUCTURE_VERSION_MINOR 3
#define QUELVRA_SUBSTRUCTURE_VERSION_PATCH 0
#define QUELVRA_SUBSTRUCTURE_VERSION_STRING "1.3.0"
/* For #if: 10000 * major + 100 * minor + patch. */
#define QUELVRA_SUBSTRUCTURE_VERSION                                                       \
  (QUELVRA_SUBSTRUCTURE_VERSION_MAJOR * 10000 + QUELVRA_SUBSTRUCTURE_VERSION_MINOR * 100 + \
   QUELVRA_SUBSTRUCTURE_VERSION_PATCH)

/* The shared library exports these functions and nothing else. */
#if defined(__GNUC__) || defined(__clang__)
#define QUELVRA_API __attribute__((visibility("default")))
#else
#define QUELVRA_API
#endif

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
                           coordinator three per DOF (d, v, a); NULL for other messages */
  const char* text;     /* Text; "" for other messages, never NULL */
} quelvra_message;      /* values and text stay valid until the next quelvra_receive,
                           quelvra_serve or quelvra_close on the same link */

/* The library's version, "1.3.0": a static text, valid for the life of the program. */
QUELVRA_API const char* quelvra_version(void);

/* Connects to the coordinator at host:port (host NULL: 127.0.0.1) and announces the
   substructure, trying again for retry_seconds while the coordinator is not listening yet.
   NULL when it fails; see quelvra_last_error. Sets TCP_NODELAY. */
QUELVRA_API quelvra_link* quelvra_connect(const char* host, int port, double retry_seconds);
/* Since 1.2. quelvra_connect over TLS 1.2 or later, for a coordinator with TLS on; never plain
   TCP. The controller presents certificate_file (PEM), whose fingerprint the coordinator
   accepts, with key_file (PEM, unencrypted; refused when group or others may read it: chmod
   600). The coordinator's certificate is checked before Hello is sent, either against
   server_fingerprint (its SHA-256 fingerprint as `openssl x509 -noout -fingerprint -sha256`
   prints it, either case, colons optional) or, with server_fingerprint NULL, against the CA
   certificates of ca_file (PEM) and the host name or address; give one of the two. NULL when
   it fails; quelvra_last_error names the certificate the coordinator presented when it is not
   the one expected. A refused handshake is not tried again; a refused connection is, as by
   quelvra_connect, and quelvra_set_reconnect connects again over TLS to the same coordinator.
   The messages inside are those of quelvra_connect's link. */
QUELVRA_API quelvra_link* quelvra_connect_tls(const char* host, int port, double retry_seconds,
                                              const char* certificate_file, const char* key_file,
                                              const char* server_fingerprint, const char* ca_file);
/* Closes the connection (the coordinator then holds its run) and frees the link; the link and
   what its messages point to are gone afterwards. NULL: nothing happens. */
QUELVRA_API void quelvra_close(quelvra_link* link);
/* The number the coordinator assigned, 0 before its reply (and for NULL). */
QUELVRA_API int quelvra_number(const quelvra_link* link);

/* Since 1.2. With reconnect nonzero, a connection lost in the middle of a run (Targets have
   come since connecting or since the last Reset or Stop) is made again to the same address,
   trying for the retry_seconds given to quelvra_connect, and announced with a Hello that asks
   for the number it had: the coordinator, holding the run for the lost controller (or resuming
   a stopped test), gives it that number back, whatever order several controllers come back in,
   and sends the exchange it holds again. The program's own state (a specimen's history) is
   untouched, so the test goes on as if nothing had happened. What the program sees:
   - quelvra_serve goes on by itself. The force function is called again with the held
     exchange's targets unless its answer reached the coordinator before the loss; they carry
     the step field of the targets before them, so a rig with a history tries them, as any
     correction, from the last committed state. An answer that could not be sent is dropped.
   - quelvra_receive does not return QUELVRA_CLOSED for such a loss: it connects again (which
     may take up to retry_seconds beyond timeout_ms) and waits on; the next message is the
     coordinator's reply, QUELVRA_HELLO with the number given back. A quelvra_send_forces that
     fails returns -1 as before; its answer is dropped and the next quelvra_receive connects
     again. The targets received last stay valid until then, as always.
   When the coordinator cannot be reached again within retry_seconds, the link closes as without
   the option (QUELVRA_CLOSED, QUELVRA_SERVE_LINK_LOST) and quelvra_last_error says why. A
   connection closed outside a run (closing after a Reset is how a run served with keep ends)
   or by the program itself is not made again. Off (0) after quelvra_connect. Returns 0, or -1
   for a NULL link. */
QUELVRA_API int quelvra_set_reconnect(quelvra_link* link, int reconnect);

/* Since 1.3. A link between labs can go silent without either end closing it (a router on the
   way fails); TCP then waits a quarter of an hour or more, and a program waiting for targets
   waits with it. With a limit of seconds (1 to 3600), a connection silent for about that long
   is lost as a closed one: data the coordinator has not acknowledged for that long, or an idle
   link whose keepalive probes go unanswered, ends it, so quelvra_receive returns QUELVRA_CLOSED
   and quelvra_serve QUELVRA_SERVE_LINK_LOST, or, with quelvra_set_reconnect during a run, the
   connection is made again and takes its number back. It applies to the connection at once and
   to every one made again. 0 takes the limit off; none after quelvra_connect. The coordinator's
   own limit (silence in its NAME.server) holds the run the same way on its side. Returns 0, or
   -1 for a NULL link, seconds outside 0 to 3600 or a connection that takes no limit (it was
   closed), with the reason in quelvra_last_error. */
QUELVRA_API int quelvra_set_silence(quelvra_link* link, int seconds);

/* Waits up to timeout_ms (-1: without limit) for the next message, fills message and returns
   its type. A NULL link or message receives nothing and returns QUELVRA_CLOSED. */
QUELVRA_API int quelvra_receive(quelvra_link* link, quelvra_message* message, int timeout_ms);

/* Each sends one whole message; 0 when sent, -1 when the connection is gone or an argument is
   wrong (a NULL link, forces NULL with count above 0, a negative count). A NULL text sends the
   empty text. */
QUELVRA_API int quelvra_send_forces(quelvra_link* link, const double* forces, int count);
QUELVRA_API int quelvra_send_text(quelvra_link* link, const char* utf8);
/* Asks the coordinator to stop the run. */
QUELVRA_API int quelvra_send_stop(quelvra_link* link);

/* Measures the restoring forces for one Targets: fills force_count forces (one per DOF, in the
   order of the targets) and returns NULL, or returns a text saying why it could not measure.
   targets and forces are valid during the call only. The returned text need only stay valid
   until the function returns: it is copied at once (a string literal or a buffer of the
   caller's will do). user is the pointer given to quelvra_serve, passed on untouched. */
typedef const char* (*quelvra_force_function)(void* user, int step, const double* targets,
                                              int target_count, double* forces, int force_count);
/* Told of every Reset (the end of an evaluation or a test), before quelvra_serve decides on
   keep: a rig with a history starts its next run from here. */
typedef void (*quelvra_reset_function)(void* user);

/* What quelvra_serve returns. A caller that only compares with 0 sees 0 for a run the
   coordinator ended and a negative value for everything else. */
enum quelvra_serve_result {
  /* The coordinator ended the run: Stop, Reset (unless keep), or it closed the connection
     right after a Reset (how a run served with keep ends). */
  QUELVRA_SERVE_ENDED = 0,
  /* The force function returned a reason, or the targets did not fit values_per_dof: the
     coordinator got a Text with the reason and the connection is closed, so the run holds. */
  QUELVRA_SERVE_REFUSED = -1,
  /* The connection broke during the run: an answer could not be sent, or the coordinator went
     away without a Reset or Stop. */
  QUELVRA_SERVE_LINK_LOST = -2,
  /* A NULL link or force function, or values_per_dof below 1: nothing was received. */
  QUELVRA_SERVE_BAD_ARGUMENT = -3
};

/* Answers every Targets with the forces of `force` until the coordinator ends the run: Stop,
   closing, or Reset unless keep is nonzero (keep: an evaluation followed by a test).
   values_per_dof is 1 for Pelvaro (displacements), 3 for Zivudideduz (d, v, a). No force is
   made up: a force function that fails ends serving with QUELVRA_SERVE_REFUSED. Returns an
   enum quelvra_serve_result; quelvra_last_error says why for the negative ones. */
QUELVRA_API int quelvra_serve(quelvra_link* link, int values_per_dof, int keep,
                              quelvra_force_function force, void* user);
/* quelvra_serve that also calls reset (NULL: not called) at every Reset. */
QUELVRA_API int quelvra_serve_with_reset(quelvra_link* link, int values_per_dof, int keep,
                                         quelvra_force_function force, quelvra_reset_function reset,
                                         void* user);

/* Why the last call that failed on this thread failed ("" before any has). Valid until the
   next call that fails on this thread; a call that succeeds leaves it as it is. */
QUELVRA_API const char* quelvra_last_error(void);

#ifdef __cplusplus
}
#endif

#endif
