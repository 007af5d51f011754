#ifndef VANTORO_CONTENT_LOAD_H
#define VANTORO_CONTENT_LOAD_H

#include <stdbool.h>

#include "content/content.h"

// The content load requests: each tears the running content and core
// down, runs the start-up again with its vector (vantoro.h) and records
// the content in the history; the menu and the window menu send them.

// Start-up and menu loads: tears the running content and core down, runs
// the start-up again with the request's vector and records the content
// in the history. The second argument is not used. False when the
// missing firmware blocks the load or the start-up fails.
bool content_load_from_request(struct content_load_request *request, void *unused, bool menu);
// Restarts the current core without content (close content).
bool content_reload_core_without_content(struct content_load_request *request);
// Loads content_path (none: keeps the current one) with the core at
// core_path. A firmware block loads nothing and answers true; a failed
// load shows the menu and answers false.
bool content_load_with_core(struct content_load_request *request, const char *content_path, const char *core_path);
// As content_load_with_core for a playlist entry: label names the history
// entry; no content path lets the core run without content; no firmware
// check.
bool content_load_with_core_and_label(struct content_load_request *request, const char *content_path,
                                      const char *core_path, const char *label);
// Starts the chosen core with no content (firmware block as above).
bool content_start_core_without_content(struct content_load_request *request);
// Chooses the core at core_path for the next load and reads its information.
void content_select_core_file(const char *core_path);
// Starts a core built into the program (the image viewer ...).
bool content_start_builtin_core(struct content_load_request *request, enum core_type type);

// Loads the pending subsystem content: marks it pending and starts the
// content load of the request. False when that fails.
bool content_start_subsystem(struct content_load_request *request);

#endif
