/*
 * Puts recording wrappers in front of the content loader's start operations and the database scan.
 * Each wrapper tests the one global recorder pointer: without a recorder it forwards its arguments
 * to the real function, otherwise it builds a line of text, appends it to the shared list and
 * returns the recorder's answer. The list belongs to the file, so a single recorder may live at a
 * time, and its calls are gone once it ends.
 */
#include "tests/menu/menu_test_loads.h"

#include "content/content.h"
#include "content_load.h"
#include "run/paths.h"
#include "tasks/task_database.h"

namespace
{
// Null means that calls pass through; it points to the living recorder and is not owned.
menu_test_loads *recorder;
std::vector<std::string> recorded;

std::string text(const char *s)
{
   // Null and empty both become "-", so a missing argument still takes its place in the line: null
   // content with core "a.dll" gives "with_core - a.dll".
   return s && *s ? s : "-";
}

bool record(const std::string &call)
{
   recorded.push_back(call);
   // Read at each call, so a test can change the answer between two calls of the same recorder.
   return recorder->answer;
}
} // namespace

// The linker's wrap option works on symbol names, so the mangled C++ name is spelt out behind the
// prefix, and C linkage keeps it from being mangled again. A change to a wrapped function's
// parameters changes its mangled name here and in the wrapper.
#define WRAPPED(mangled) extern "C" bool __real_##mangled
WRAPPED(_Z25content_load_from_requestP20content_load_requestPvb)(struct content_load_request *, void *, bool);
WRAPPED(_Z22content_load_with_coreP20content_load_requestPKcS2_)
(struct content_load_request *, const char *, const char *);
WRAPPED(_Z32content_load_with_core_and_labelP20content_load_requestPKcS2_S2_)
(struct content_load_request *, const char *, const char *, const char *);
WRAPPED(_Z34content_start_core_without_contentP20content_load_request)(struct content_load_request *);
WRAPPED(_Z35content_reload_core_without_contentP20content_load_request)(struct content_load_request *);
WRAPPED(_Z16task_push_dbscanPKcS0_S0_bbPFvP11task_recordPvS3_S0_E)
(const char *, const char *, const char *, bool, bool, task_callback_t);
#undef WRAPPED

extern "C" bool __wrap__Z16task_push_dbscanPKcS0_S0_bbPFvP11task_recordPvS3_S0_E(const char *playlists,
                                                                                 const char *databases,
                                                                                 const char *path, bool directory,
                                                                                 bool hidden, task_callback_t done)
{
   if (!recorder)
      return __real__Z16task_push_dbscanPKcS0_S0_bbPFvP11task_recordPvS3_S0_E(playlists, databases, path, directory,
                                                                              hidden, done);
   // Only the path and the folder flag are kept; done is not called, so whatever waits for the
   // scan's end does not run. Path "roms" with directory true gives "dbscan roms folder".
   return record("dbscan " + text(path) + (directory ? " folder" : " file"));
}

extern "C" bool __wrap__Z25content_load_from_requestP20content_load_requestPvb(struct content_load_request *r,
                                                                               void *unused, bool menu)
{
   if (!recorder)
      return __real__Z25content_load_from_requestP20content_load_requestPvb(r, unused, menu);
   // The request itself is not looked at; the content path is read at the moment of the call,
   // before the caller can change it again.
   return record("from_request " + text(frontend_path_get(FRONTEND_PATH_CONTENT)));
}

extern "C" bool __wrap__Z22content_load_with_coreP20content_load_requestPKcS2_(struct content_load_request *r,
                                                                               const char *content, const char *core)
{
   if (!recorder)
      return __real__Z22content_load_with_coreP20content_load_requestPKcS2_(r, content, core);
   return record("with_core " + text(content) + " " + text(core));
}

extern "C" bool __wrap__Z32content_load_with_core_and_labelP20content_load_requestPKcS2_S2_(
   struct content_load_request *r, const char *content, const char *core, const char *label)
{
   if (!recorder)
      return __real__Z32content_load_with_core_and_labelP20content_load_requestPKcS2_S2_(r, content, core, label);
   return record("with_core_and_label " + text(content) + " " + text(core) + " " + text(label));
}

extern "C" bool __wrap__Z34content_start_core_without_contentP20content_load_request(struct content_load_request *r)
{
   if (!recorder)
      return __real__Z34content_start_core_without_contentP20content_load_request(r);
   return record("start_core_without_content");
}

extern "C" bool __wrap__Z35content_reload_core_without_contentP20content_load_request(struct content_load_request *r)
{
   if (!recorder)
      return __real__Z35content_reload_core_without_contentP20content_load_request(r);
   return record("reload_core_without_content " + text(frontend_path_get(FRONTEND_PATH_CORE)));
}

menu_test_loads::menu_test_loads()
{
   recorded.clear();
   recorder = this;
}

menu_test_loads::~menu_test_loads()
{
   recorder = nullptr;
   recorded.clear();
}

std::vector<std::string> menu_test_loads::calls(void) const
{
   // Returns a copy, which stays valid after clear or the recorder's end.
   return recorded;
}

void menu_test_loads::clear(void)
{
   recorded.clear();
}
