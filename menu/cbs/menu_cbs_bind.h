#ifndef MENU_CBS_MENU_CBS_BIND_H
#define MENU_CBS_MENU_CBS_BIND_H

#include <stddef.h>
#include <stdint.h>

#include "menu/cbs/menu_cbs.h"

// The binders of each kind, which menu_entry_bind_callbacks runs in turn.
// Each writes one kind's callback and ident together and answers 0, or
// leaves the record alone and answers -1.

// Binds callback under ident for kind (ok, cancel, ...).
#define MENU_CBS_BIND(cbs, kind, callback, ident) \
   do                                             \
   {                                              \
      (cbs)->action_##kind = (callback);          \
      (cbs)->action_##kind##_ident = (ident);     \
   } while (0)

// Defines a label or sublabel callback that writes the text of one message
// in the user's language (the file includes compat_strl.h).
#define MENU_CBS_TEXT_CALLBACK(name, msg)                                                                   \
   static int name(struct file_list *, unsigned, unsigned, const char *, const char *, char *s, size_t len) \
   {                                                                                                        \
      strlcpy(s, msg_text_get(msg), len);                                                                   \
      return 0;                                                                                             \
   }

// The level the ELSPA rating filter of a database entry opens: a label
// without an enum, bound by its hash.
inline constexpr char menu_label_cursor_elspa_rating[] = "deferred_cursor_manager_list_kedb_entry_elspa_rating";

int menu_bind_ok_default(struct menu_entry_callbacks *cbs);
int menu_bind_ok_by_label(struct menu_entry_callbacks *cbs, uint32_t label_hash);
int menu_bind_ok_by_type(struct menu_entry_callbacks *cbs, uint32_t label_hash, uint32_t menu_label_hash,
                         unsigned type);
int menu_bind_cancel(struct menu_entry_callbacks *cbs, unsigned type);
int menu_bind_start(struct menu_entry_callbacks *cbs, unsigned type);
int menu_bind_select(struct menu_entry_callbacks *cbs, const char *label, unsigned type);
int menu_bind_info(struct menu_entry_callbacks *cbs, unsigned type);
int menu_bind_content_list_switch(struct menu_entry_callbacks *cbs);
int menu_bind_up(struct menu_entry_callbacks *cbs);
int menu_bind_down(struct menu_entry_callbacks *cbs);
// Left and right: the selected setting's step, replaced by the row's own
// step, the tab move or the page where the row has one (0); -1 when only
// the setting's step is bound.
int menu_bind_left(struct menu_entry_callbacks *cbs, const char *label, unsigned type, const char *menu_label,
                   uint32_t label_hash);
int menu_bind_right(struct menu_entry_callbacks *cbs, const char *label, unsigned type, const char *menu_label,
                    uint32_t label_hash);
int menu_bind_deferred_push(struct menu_entry_callbacks *cbs, const char *label, unsigned type, uint32_t label_hash);
int menu_bind_refresh(struct menu_entry_callbacks *cbs);
int menu_bind_title(struct menu_entry_callbacks *cbs, const char *label, unsigned type, uint32_t label_hash);
int menu_bind_label(struct menu_entry_callbacks *cbs, unsigned type);
int menu_bind_sublabel(struct menu_entry_callbacks *cbs, unsigned type);
// Always binds; a setting whose value is a secret shows only a mask.
int menu_bind_get_value(struct menu_entry_callbacks *cbs, const char *label, unsigned type);

#endif
