#ifndef VANTORO_VANTORO_H
#define VANTORO_VANTORO_H

#include <stdbool.h>

// The process: start-up, the main loop and the ordered shutdown.

// 0 after a normal shutdown; 1 when COM or the first content load fails.
int frontend_main(int argc, char *argv[]);

// The start-up sequence, run by every content load with the vector it
// built: parses the vector (the configuration is loaded inside), finds the
// drivers, starts the core and the services. False after a fatal start-up
// error or when no core could be started.
bool runloop_main_init(int argc, char *argv[]);

// The teardown of that start-up, which RUNLOOP_CTL_DEINIT runs while a run
// is up: the services, the save RAM written, the core and its drivers.
void runloop_main_deinit(void);

// The built-in state of the settings (from the platform's defaults) and
// of what the configuration holds beside them: the input binds, the
// remaps, the pad profiles' binds and the audio gains.
void runloop_settings_defaults(void);

// The process-wide steps of runloop_ctl's INIT, PREINIT and DESTROY
// requests: INIT tears a run that is up down to its drivers and makes the
// message queue; PREINIT makes a fresh settings record and resets the
// drivers, the run flags and the run-wide names; DESTROY ends the drivers,
// the log file, the task queue and the settings record.
void runloop_init(void);
void runloop_preinit(void);
void runloop_destroy(void);

// True until content is loaded through the window; while it holds, a core
// that fails to start does not fall back to the dummy core.
extern bool content_launched_from_cli;

#endif
