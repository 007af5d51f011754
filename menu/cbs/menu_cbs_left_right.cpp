/*
 * Decides what left and right do on a menu row, and carries out the steps that are common to many
 * rows. At binding time a row first gets the generic setting step, which a more specific pair
 * replaces when the row's setting, label, label enum or, failing those, type names one. At press
 * time the callbacks defined here ignore the type and label they are given and work on the
 * selection in the shared menu state. Left and right are bound by separate calls, so a pair may
 * fill one direction and leave the other to a later choice.
 */
#include "menu/cbs/menu_cbs_bind.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <iterator>

#include "config/configuration.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/cbs/menu_cbs_left_right.h"
#include "menu/menu_input.h"
#include "menu/menu_setting.h"
#include "messages/msg_ids.h"

// Left and right: a step of the selected entry's value, or on entries
// without a value a page of the list, or on the main menu's top level a
// move to the next or previous tab.

static bool menu_cbs_is_tab_label(const char *menu_label)
{
   static const char *const tabs[] = {"history_tab",     "favorites_tab", "playlists_tab", "add_tab",
                                      "netplay_tab",     "music_tab",     "images_tab",    "video_tab",
                                      "horizontal_menu", "settings_tab"};
   // The match is on the whole label, so a list opened from within a tab under another label does
   // not count as a tab.
   return std::any_of(std::begin(tabs), std::end(tabs), [&](const char *tab) { return str_equal(menu_label, tab); });
}

// A page: 8 rows, 4 more for every 4 steps the held direction has sped up
// past 5.
static int menu_cbs_scroll(enum menu_action_code action)
{
   unsigned accel = 0;
   // Without an acceleration value from the driver the press is taken but moves nothing.
   if (!menu_driver_control(MENU_REQ_GET_SCROLL_ACCEL, &accel))
      return 0;
   // An acceleration of 0 to 5 gives 8 rows, 6 gives 12 and 10 gives 16. Raising it to at least 2
   // first keeps the unsigned subtraction from wrapping.
   size_t step = 8 + 4 * ((std::max(accel, 2u) - 2) / 4);
   struct menu_state *st = menu_state_get_ptr();
   size_t size = menu_selection_count();
   if (action == MENU_ACT_LEFT)
   {
      // Strictly greater: with a step of 8, row 9 goes to row 1, while row 8 and those above it
      // take the clear request instead.
      if (st->selection > step)
      {
         st->selection -= step;
         menu_navigation_set(true);
      }
      else
      {
         bool pending_push = false;
         menu_driver_control(MENU_REQ_NAV_CLEAR, &pending_push);
      }
   }
   else if (st->selection + step < size)
   {
      // The new row stays inside the list: of 10 rows, row 1 goes to row 9, but from row 2 on the
      // request for the last row is made instead.
      st->selection += step;
      menu_navigation_set(true);
   }
   else if (size)
      menu_driver_control(MENU_REQ_NAV_SET_LAST, NULL);
   // Right on an empty list comes here without any request, as it has no last row to go to.
   return 0;
}

// Where the driver shows one vertical list per tab, the tab beside the
// current one, its list built by the selected entry's switch; elsewhere a
// page.
static int menu_cbs_tab_move(enum menu_action_code action)
{
   struct menu_handle *handle = NULL;
   if (!menu_driver_control(MENU_REQ_GET_HANDLE, &handle) || !handle)
      return -1;
   struct menu_state *st = menu_state_get_ptr();
   const struct menu_driver *driver = st->driver;
   // Checked before the driver's callbacks are used: a driver that lacks the list calls, or whose
   // size for list type 0 is not 1, gets the page scroll.
   if (!driver || !driver->list_get_size || !driver->list_cache || driver->list_get_size(st->userdata, 0) != 1)
      return menu_cbs_scroll(action);
   // A driver that cannot tell its current tab is treated as standing on the first one.
   size_t tab = driver->list_get_selection ? driver->list_get_selection(st->userdata) : 0;
   bool wrap = config_get_ptr()->bools.menu_navigation_wraparound_enable;
   // With wraparound off the first and last tabs are hard stops, and returning here means no list
   // is cached or switched.
   if (!wrap && action == MENU_ACT_LEFT && tab == 0)
      return 0;
   // The tabs are counted from 0 and the sizes of list types 1 and 2 add up to the last index:
   // sizes 5 and 2 make tab 7 the last.
   if (!wrap && action == MENU_ACT_RIGHT &&
       tab == driver->list_get_size(st->userdata, 1) + driver->list_get_size(st->userdata, 2))
      return 0;
   struct menu_list_context context = {};
   // The direction travels in this context, because the switch called below receives only the
   // lists, two empty texts and 0. The context therefore has to be handed over first.
   context.type = 1;
   context.action = action;
   menu_list_cache(&context);
   struct file_list *list = menu_selection_list();
   // The selection can lie past the end of the list, and a row can have no callbacks; both end as
   // a press that does nothing more.
   struct menu_entry_callbacks *cbs = list && st->selection < list->size
                                         ? (struct menu_entry_callbacks *)list->entries[st->selection].action_data
                                         : NULL;
   if (cbs && cbs->action_content_list_switch)
      return cbs->action_content_list_switch(list, menu_stack_list(), "", "", 0);
   return 0;
}

static int action_left_mainmenu(unsigned, const char *, bool)
{
   return menu_cbs_tab_move(MENU_ACT_LEFT);
}

static int action_right_mainmenu(unsigned, const char *, bool)
{
   return menu_cbs_tab_move(MENU_ACT_RIGHT);
}

static int action_left_scroll(unsigned, const char *, bool)
{
   return menu_cbs_scroll(MENU_ACT_LEFT);
}

static int action_right_scroll(unsigned, const char *, bool)
{
   return menu_cbs_scroll(MENU_ACT_RIGHT);
}

// The selected entry's setting stepped; rows without one ignore the press.
static int menu_cbs_generic_step(bool right)
{
   struct file_list *list = menu_selection_list();
   size_t selection = menu_state_get_ptr()->selection;
   // No list, a selection out of range or a row without callbacks all lead to a NULL setting being
   // passed on.
   const struct menu_entry_callbacks *cbs =
      list && selection < list->size ? (const struct menu_entry_callbacks *)list->entries[selection].action_data : NULL;
   int ret = setting_handle_menu_action(cbs ? cbs->setting : NULL, 0, right ? MENU_ACT_RIGHT : MENU_ACT_LEFT);
   // Only -1 is turned into 0, so an ignored press does not look like a failure; other results
   // reach the caller unchanged.
   return ret == -1 ? 0 : ret;
}

static int bind_left_generic(unsigned, const char *, bool)
{
   return menu_cbs_generic_step(false);
}

static int bind_right_generic(unsigned, const char *, bool)
{
   return menu_cbs_generic_step(true);
}

// What a row binds for each direction; a NULL half binds nothing.
struct menu_cbs_lr_pair
{
   // The callback's name as text, handed to MENU_CBS_BIND together with the pointer.
   const char *left_ident;
   menu_left_right_t left;
   const char *right_ident;
   menu_left_right_t right;
};

// The names are made from the arguments themselves, so a text cannot differ from the callback
// beside it.
#define LR_PAIR(left, right)     \
   {                             \
#left, left, #right, right \
   }

static const menu_cbs_lr_pair lr_generic = LR_PAIR(bind_left_generic, bind_right_generic);
static const menu_cbs_lr_pair lr_mainmenu = LR_PAIR(action_left_mainmenu, action_right_mainmenu);
static const menu_cbs_lr_pair lr_scroll = LR_PAIR(action_left_scroll, action_right_scroll);
// Left changes the tab while right pages through the list, unlike the pairs above that do the same
// thing both ways.
static const menu_cbs_lr_pair lr_group = LR_PAIR(action_left_mainmenu, action_right_scroll);
// With no left half, binding left falls through and the row keeps the generic step.
static const menu_cbs_lr_pair lr_right_mainmenu = {NULL, NULL, "action_right_mainmenu", action_right_mainmenu};
static const menu_cbs_lr_pair lr_right_scroll = {NULL, NULL, "action_right_scroll", action_right_scroll};
// Only right counts towards emptying the list. For left the search goes on to the row's type and
// otherwise leaves the generic step.
static const menu_cbs_lr_pair lr_delete_all = {NULL, NULL, "action_right_cheat_delete_all",
                                               action_right_cheat_delete_all};
// Written out by hand because one toggle serves both directions under two names, which LR_PAIR
// could not express.
static const menu_cbs_lr_pair lr_watch = {"action_left_shader_watch_for_changes", action_left_shader_watch_for_changes,
                                          "action_right_shader_watch_for_changes",
                                          action_left_shader_watch_for_changes};

static bool menu_cbs_is_label(const char *label, const char *const *labels, size_t count)
{
   return std::any_of(labels, labels + count, [&](const char *l) { return str_equal(label, l); });
}

// A user's pad index setting steps as a setting, whatever its row.
static bool menu_cbs_is_joypad_index(const char *label, uint32_t label_hash)
{
   // A quick test on the text, so that the keys below are built and hashed only for labels that
   // could match.
   if (!strstr(label, "input_player") || !strstr(label, "_joypad_index"))
      return false;
   // User numbers in the keys start at 1, so the first key is "input_player1_joypad_index". The
   // comparison is by hash, which means label_hash has to be the djb2 hash of the label.
   for (unsigned user = 1; user <= SETTINGS_MAX_USERS; user++)
   {
      char key[64];
      snprintf(key, sizeof(key), "input_player%u_joypad_index", user);
      if (label_hash == msg_hash_djb2(key))
         return true;
   }
   return false;
}

// The row's own pair by its setting, label, label enum or level; NULL when
// none names it.
static const menu_cbs_lr_pair *menu_cbs_lr_by_setting(const struct menu_entry_callbacks *cbs, const char *label,
                                                      uint32_t label_hash, const char *menu_label)
{
   static const char *const empty_tabs[] = {"history_tab", "favorites_tab", "main_menu",       "playlists_tab",
                                            "music_tab",   "images_tab",    "horizontal_menu", "video_tab"};
   static const char *const empty_rows[] = {"no_items", "no_playlist_entries_available"};
   static const char *const tab_actions[] = {"menu_start_video_processor", "take_screenshot"};
   static const char *const mainmenu_rows[] = {"connect_room", "subsystem_add", "subsystem_load"};
   static const char *const archive_rows[] = {"load_archive_detect_core", "open_archive_detect_core"};
   // Static because the address of a pair in this table is returned and used after the function
   // has ended.
   static const struct
   {
      const char *label;
      menu_cbs_lr_pair pair;
   } value_rows[] = {
      {"screen_resolution", LR_PAIR(action_left_video_resolution, action_right_video_resolution)},
      {"video_shader_filter_pass", LR_PAIR(action_left_shader_filter_pass, action_right_shader_filter_pass)},
      {"video_shader_scale_pass", LR_PAIR(action_left_shader_scale_pass, action_right_shader_scale_pass)},
      {"video_shader_num_passes", LR_PAIR(action_left_shader_num_passes, action_right_shader_num_passes)},
      {"cheat_num_passes", LR_PAIR(action_left_cheat_num_passes, action_right_cheat_num_passes)},
   };
   static const menu_cbs_lr_pair filter_default =
      LR_PAIR(action_left_shader_filter_default, action_right_shader_filter_default);

   // The tests below run in order and the first match wins, so a group directly under the main
   // menu is settled before its label is looked at.
   const struct setting_record *setting = cbs->setting;
   if (setting && setting->type == SETTING_GROUP && str_equal(setting->parent_group, "main_menu"))
      return &lr_group;
   // Returning the generic pair instead of NULL ends the search, so the row's type cannot replace
   // the setting step.
   if (menu_cbs_is_joypad_index(label, label_hash))
      return &lr_generic;
   // Applies to the rows of this level whatever their enum, so it must stand before the tests on
   // the enum's name.
   if (str_equal(menu_label, "playlists_tab"))
      return &lr_mainmenu;
   if (strstr(label, "kedb_entry"))
      return &lr_scroll;
   // A row added by label only has no enum name to compare, so its type decides.
   if (!cbs->enum_idx)
      return NULL;
   const char *name = msg_label_en(cbs->enum_idx);
   // The levels compared here are their own set: "main_menu" is among them, while "settings_tab",
   // "add_tab" and "netplay_tab" are not, so an empty row there pages.
   if (menu_cbs_is_label(name, empty_rows, std::size(empty_rows)))
      return menu_cbs_is_label(menu_label, empty_tabs, std::size(empty_tabs)) ? &lr_mainmenu : &lr_scroll;
   // Outside a tab these two rows are left to the choice by type.
   if (menu_cbs_is_label(name, tab_actions, std::size(tab_actions)))
      return menu_cbs_is_tab_label(menu_label) ? &lr_mainmenu : NULL;
   if (menu_cbs_is_label(name, mainmenu_rows, std::size(mainmenu_rows)))
      return &lr_mainmenu;
   for (const auto &row : value_rows)
      if (str_equal(name, row.label))
         return &row.pair;
   // This row's label enum has no text of its own.
   if (cbs->enum_idx == MSG_VIDEO_SHADER_DEFAULT_FILTER)
      return &filter_default;
   if (str_equal(name, "video_shader_watch_files"))
      return &lr_watch;
   if (menu_cbs_is_label(name, archive_rows, std::size(archive_rows)))
      return &lr_scroll;
   if (str_equal(name, "cheat_delete_all"))
      return &lr_delete_all;
   return NULL;
}

// The pair of the rows whose type says what they step; NULL for others.
static const menu_cbs_lr_pair *menu_cbs_lr_by_type(unsigned type, const char *menu_label)
{
   // Both ends of a range belong to it and no two ranges overlap, so their order does not matter.
   // A new range must keep clear of the others: type 7281 is still a button remap, 7282 already a
   // keyboard remap.
   static const struct
   {
      unsigned first;
      unsigned last;
      menu_cbs_lr_pair pair;
   } ranges[] = {
      {854, 6853, LR_PAIR(action_left_cheat, action_right_cheat)},
      {630, 649, LR_PAIR(audio_mixer_stream_volume_left, audio_mixer_stream_volume_right)},
      {153, 408, LR_PAIR(shader_action_parameter_left, shader_action_parameter_right)},
      {6897, 7281, LR_PAIR(action_left_input_desc, action_right_input_desc)},
      {7282, 9474, LR_PAIR(action_left_input_desc_kbd, action_right_input_desc_kbd)},
      {131072, UINT32_MAX, LR_PAIR(playlist_association_left, playlist_association_right)},
      {65536, 131071, LR_PAIR(core_setting_left, core_setting_right)},
      {8, 8, LR_PAIR(action_left_mainmenu, action_right_mainmenu)},
      {126, 126, LR_PAIR(action_left_mainmenu, action_right_mainmenu)},
      {487, 487, LR_PAIR(disk_options_disk_idx_left, disk_options_disk_idx_right)},
   };
   // Rows of plain lists: a page, or a tab on the main menu's levels.
   static const unsigned plain[] = {1,  2,  6,  7,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,  19,  20,   21,
                                    22, 23, 24, 25, 26, 28, 30, 31, 32, 33, 38, 40, 41, 142, 152, 65535};
   for (const auto &range : ranges)
      if (type >= range.first && type <= range.last)
         return &range.pair;
   bool tab = menu_cbs_is_tab_label(menu_label);
   // Searched after the ranges. Type 65535 sits just below the core options that begin at 65536,
   // so it is still a plain row.
   if (std::find(std::begin(plain), std::end(plain), type) != std::end(plain))
      return tab ? &lr_mainmenu : &lr_scroll;
   // Only right is given a pair here; left keeps the generic step.
   if (type == 3)
      return tab ? &lr_right_mainmenu : &lr_right_scroll;
   return NULL;
}

static bool menu_cbs_bind_half(struct menu_entry_callbacks *cbs, const menu_cbs_lr_pair *pair, bool right)
{
   // False means that nothing was bound and an earlier binding still stands, which lets the caller
   // try its next choice.
   if (!pair || !(right ? pair->right : pair->left))
      return false;
   if (right)
      MENU_CBS_BIND(cbs, right, pair->right, pair->right_ident);
   else
      MENU_CBS_BIND(cbs, left, pair->left, pair->left_ident);
   return true;
}

// The generic step first; then the empty row of a main-menu level, the
// row's own pair, its type's pair. -1 when only the generic step is bound.
static int menu_bind_left_right(struct menu_entry_callbacks *cbs, const char *label, unsigned type,
                                const char *menu_label, uint32_t label_hash, bool right)
{
   if (!cbs)
      return -1;
   // Leaves the row with a working callback even when nothing below names one and -1 is returned.
   menu_cbs_bind_half(cbs, &lr_generic, right);
   // Settled before the label and type tests, so neither can give this row something else on these
   // levels.
   if (type == 124 && (menu_cbs_is_tab_label(menu_label) || str_equal(menu_label, "main_menu")))
   {
      menu_cbs_bind_half(cbs, &lr_mainmenu, right);
      return 0;
   }
   // The label is searched with strstr, which must not get NULL, so a missing label becomes an
   // empty text.
   if (menu_cbs_bind_half(cbs, menu_cbs_lr_by_setting(cbs, label ? label : "", label_hash, menu_label), right))
      return 0;
   return menu_cbs_bind_half(cbs, menu_cbs_lr_by_type(type, menu_label), right) ? 0 : -1;
}

int menu_bind_left(struct menu_entry_callbacks *cbs, const char *label, unsigned type, const char *menu_label,
                   uint32_t label_hash)
{
   return menu_bind_left_right(cbs, label, type, menu_label, label_hash, false);
}

int menu_bind_right(struct menu_entry_callbacks *cbs, const char *label, unsigned type, const char *menu_label,
                    uint32_t label_hash)
{
   return menu_bind_left_right(cbs, label, type, menu_label, label_hash, true);
}
