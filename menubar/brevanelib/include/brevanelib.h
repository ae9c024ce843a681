/*
 * Status library of Quillmoor: the two functions the tray application calls.
 *
 * Both return a new NUL-terminated text allocated with malloc(). The caller
 * owns it and releases it with free(). Neither ever returns NULL. When
 * memory runs out, the process ends with exit status 2 and one line on
 * standard error: "runtime: C malloc failed" when malloc() cannot supply the
 * returned block itself; "runtime: out of memory" when memory runs out
 * before, while the text is being made (reading a large registration file,
 * say). Both may be called from any thread, also at the same time, and need
 * no set-up call.
 */
#ifndef BREVANELIB_H
#define BREVANELIB_H

#ifdef __cplusplus
extern "C" {
#endif

/* The daemon's status record as compact JSON text; failures are reported in
 * its "error" member. */
char *trayIconStatus(void);

/* The client identifier from the daemon's registration file, or the empty
 * text when there is none. */
char *clientID(void);

#ifdef __cplusplus
}
#endif

#endif /* BREVANELIB_H */
