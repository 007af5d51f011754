/*
 * Declares the functions that append the records of the settings list, one function per group.
 * They share one signature, so a builder can reach them through a single pointer type, and the
 * group is filled by calling its function once for each sub-group. What passes between caller and
 * function is a setting_rows, which leads to the growing array, its counters and the texts and
 * handlers new records carry. The bind groups of users are the exception: they take the list
 * directly and no place.
 */
#ifndef MENU_MENU_SETTING_GROUPS_H
#define MENU_MENU_SETTING_GROUPS_H

#include <stdbool.h>

// The records of the settings list's groups, sub-group by sub-group: the
// list builder frames each group and calls its rows between a sub-group's
// start and end. Each returns false when an append failed.

struct setting_record;
// Only pointers to these types are used here, so declarations are enough; code that reads their
// members needs menu/menu_setting.h too.
struct setting_list_info;
struct setting_place;

// Where the rows go: the list being built and the place of the sub-group.
struct setting_rows
{
   // Points to the array pointer because an append may double the array and move it. A record
   // pointer taken before an append may dangle after it, so go through *list again.
   struct setting_record **list;
   // Every append moves the count on, and decorations act on the record appended last, so decorate
   // a record before appending the next one.
   struct setting_list_info *info;
   // Read-only for the row functions; only the group and sub-group appends, which take a non-const
   // place, keep its texts up to date.
   const struct setting_place *place;
};

// The sub-group number tells a function with several sub-groups which rows to add; one with a
// single set of rows can ignore it. True with nothing appended is a valid result, as when there
// are no settings to point at.
typedef bool (*setting_rows_t)(const struct setting_rows *rows, unsigned subgroup);

bool setting_rows_main_menu(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_drivers(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_core(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_configuration(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_logging(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_saving(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_rewind(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_cheat_details(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_cheat_search(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_cheat_settings(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_video(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_crt_switchres(const struct setting_rows *rows, unsigned subgroup);
// Numbers 0 and 1 pick the first two sets of rows, and any other number picks the last.
bool setting_rows_audio(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_input(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_hotkey_binds(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_recording(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_frame_throttle(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_onscreen_display(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_overlay(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_menu_sounds(const struct setting_rows *rows, unsigned subgroup);

// The bind group of user (from 0), a group of its own inside the main
// menu's; false when an append failed.
bool setting_list_append_user_binds(struct setting_record **list, struct setting_list_info *info, unsigned user);
bool setting_rows_appearance(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_file_browser(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_multimedia(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_user_interface(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_playlists(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_achievements(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_updater(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_network(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_user(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_accounts(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_achievements_account(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_youtube(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_twitch(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_directories(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_privacy(const struct setting_rows *rows, unsigned subgroup);
bool setting_rows_midi(const struct setting_rows *rows, unsigned subgroup);

#endif
