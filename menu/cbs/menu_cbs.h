#ifndef MENU_CBS_MENU_CBS_H
#define MENU_CBS_MENU_CBS_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "messages/msg_hash.h"

// What one menu entry does for each kind of event: the record every list
// row carries as its action data, and its binding.

struct displaylist_request;
struct file_list;
struct menu_entry_callbacks;
struct setting_record;

typedef int (*menu_deferred_push_t)(struct displaylist_request *info);
typedef int (*menu_select_t)(const char *path, const char *label, unsigned type, size_t idx);
typedef int (*menu_title_t)(const char *path, const char *label, unsigned type, char *s, size_t len);
typedef int (*menu_ok_t)(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx);
typedef int (*menu_cancel_t)(const char *path, const char *label, unsigned type, size_t idx);
typedef int (*menu_scan_t)(const char *path, const char *label, unsigned type, size_t idx);
// Start, info, up and down also receive the entry's record.
typedef int (*menu_entry_action_t)(unsigned type, const char *label, struct menu_entry_callbacks *cbs);
typedef int (*menu_content_list_switch_t)(struct file_list *list, struct file_list *menu_list, const char *path,
                                          const char *label, unsigned type);
typedef int (*menu_left_right_t)(unsigned type, const char *label, bool wraparound);
typedef int (*menu_refresh_t)(struct file_list *list, struct file_list *menu_list);
// Label (255) and sublabel (512): the text into s, bounded by len.
typedef int (*menu_label_t)(struct file_list *list, unsigned type, unsigned i, const char *menu_label, const char *path,
                            char *s, size_t len);
// The value text into s (255) and, when it has one, a display path into
// path_buf; spacing receives the value's width in characters.
typedef int (*menu_get_value_t)(struct file_list *list, unsigned *spacing, unsigned type, unsigned i,
                                const char *menu_label, char *s, size_t len, const char *entry_label, const char *path,
                                char *path_buf, size_t path_buf_size);

// Made zeroed when a row is appended and owned by that row. A binder
// writes a callback and its ident (the callback's name, or "NULL" for a
// kind it leaves empty) together; idents are never owned.
struct menu_entry_callbacks
{
   msg_enum enum_idx; // 0 for rows added by label only

   const char *action_deferred_push_ident;
   const char *action_select_ident;
   const char *action_get_title_ident;
   const char *action_ok_ident;
   const char *action_cancel_ident;
   const char *action_scan_ident;
   const char *action_right_ident;
   const char *action_start_ident;
   const char *action_info_ident;
   const char *action_content_list_switch_ident;
   const char *action_left_ident;
   const char *action_refresh_ident;
   const char *action_up_ident;
   const char *action_label_ident;
   const char *action_sublabel_ident;
   const char *action_down_ident;
   const char *action_get_value_ident;

   bool checked; // the active choice of a choice list
   struct setting_record *setting;

   menu_deferred_push_t action_deferred_push;
   menu_select_t action_select;
   menu_title_t action_get_title;
   menu_ok_t action_ok;
   menu_cancel_t action_cancel;
   menu_scan_t action_scan;
   menu_entry_action_t action_start;
   menu_entry_action_t action_info;
   menu_content_list_switch_t action_content_list_switch;
   menu_left_right_t action_left;
   menu_left_right_t action_right;
   menu_refresh_t action_refresh;
   menu_entry_action_t action_up;
   menu_label_t action_label;
   menu_label_t action_sublabel;
   menu_entry_action_t action_down;
   menu_get_value_t action_get_value;
};

// Binds every kind of cbs for a row with that path, label, type and index
// of the level being built (the top of the menu stack), then lets the menu
// driver overwrite what it wants (MENU_REQ_BIND_INIT). Nothing happens
// without a label or while the menu stack has no labelled level; with a
// NULL cbs only the driver is asked.
void menu_entry_bind_callbacks(struct menu_entry_callbacks *cbs, const char *path, const char *label, unsigned type,
                               size_t idx);

// Back one level with the cancel sound: the cancel of most rows, and how a
// drop-down closes once its choice is made.
int action_cancel_pop_default(const char *path, const char *label, unsigned type, size_t idx);

#endif
