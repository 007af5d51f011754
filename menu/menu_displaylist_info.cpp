/*
 * Builds the menu pages that report on the machine, the current core, the network, the performance
 * counters and the achievements. displaylist_info_fill is the entry point: it picks a builder by
 * list type, clears the list, lets the builder append its rows in screen order and tells the
 * caller through push_only how the list ends. The builders format each line in a stack buffer and
 * hand it to a small helper that adds the row, so overlong text is cut, not overrun. The system
 * page accepts a missing frontend driver and then leaves out the lines that need one.
 */
#include "menu/menu_displaylist.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "command_line.h"
#include "config/configuration.h"
#include "core/core_info.h"
#include "frontend/frontend_driver.h"
#include "input/input_autoconfigure.h"
#include "input/input_binds.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/menu_cheevos.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "messages/msg_ids.h"
#include "network/net_ifinfo.h"
#include "network/net_socket.h"
#include "runloop.h"

// The lists that only report: each line is a text bound to the info-line
// callbacks, doing nothing when confirmed.

enum
{
   // Shared by the plain report lines, so the entry type alone does not tell one of them from
   // another.
   INFO_LINE_TYPE = 65535,
   // The delete row is an action, not a report, so it carries an entry type of its own.
   INFO_CORE_DELETE_TYPE = 140
};

// The label stays empty, which leaves enum_idx as the part of the row that says which page it
// belongs to.
static void info_line(struct displaylist_request *info, const char *text, msg_enum enum_idx)
{
   menu_list_add_entry(info->list, text, "", enum_idx, INFO_LINE_TYPE, 0, 0);
}

// "text: value" as a system information line.
static void info_named_line(struct displaylist_request *info, msg_enum text, const char *value)
{
   // snprintf cuts a longer text at 4095 characters and still terminates it.
   char line[4096];
   snprintf(line, sizeof(line), "%s: %s", msg_text_get(text), value);
   info_line(info, line, MSG_SYSTEM_INFO_ENTRY);
}

// Architecture numbers start at 1: 1 gives "x86", 6 gives "ARMv8" and 8 gives "Tilera". 0 and
// anything past the table give the not-available text.
static const char *info_architecture_name(unsigned arch)
{
   // The order must follow the numbers the frontend's get_architecture returns, since the position
   // is the only link between the two. A new name goes at the end, and the range check grows with
   // the table.
   static const char *const names[] = {"x86", "x64", "PPC", "ARM", "ARMv7", "ARMv8", "MIPS", "Tilera"};
   if (arch >= 1 && arch <= sizeof(names) / sizeof(names[0]))
      return names[arch - 1];
   return msg_text_get(MSG_NOT_AVAILABLE);
}

// Runs before the caller has tested the frontend, so a null pointer must be accepted here.
static void info_processor_lines(struct displaylist_request *info, const struct frontend_driver *frontend)
{
   char line[255];
   snprintf(line, sizeof(line), "%s: ", msg_text_get(MSG_CPU_FEATURES));
   info_line(info, line, MSG_SYSTEM_INFO_ENTRY);

   // Without a frontend or without this callback the number is 0, which info_architecture_name
   // turns into the not-available text.
   unsigned arch = frontend && frontend->get_architecture ? (unsigned)frontend->get_architecture() : 0;
   snprintf(line, sizeof(line), "%s %s", msg_text_get(MSG_SYSTEM_INFO_CPU_ARCHITECTURE_NAME),
            info_architecture_name(arch));
   // Added directly and not through info_line, because this row has a label and an enum of its
   // own.
   menu_list_add_entry(info->list, line, msg_label_en(MSG_SYSTEM_INFO_CPU_ARCHITECTURE),
                       MSG_SYSTEM_INFO_CPU_ARCHITECTURE, INFO_LINE_TYPE, 0, 0);

   // GetSystemInfo returns no status, so there is no failure to handle. It counts logical
   // processors, and on machines with several processor groups only those of the current group.
   SYSTEM_INFO system = {};
   GetSystemInfo(&system);
   snprintf(line, sizeof(line), "%s %d\n", msg_text_get(MSG_SYSTEM_INFO_CPU_CORES_NAME),
            (int)system.dwNumberOfProcessors);
   menu_list_add_entry(info->list, line, msg_label_en(MSG_SYSTEM_INFO_CPU_CORES), MSG_SYSTEM_INFO_CPU_CORES,
                       INFO_LINE_TYPE, 0, 0);
}

// Covers null as well as empty text, so the result can always go to a %s. The pointer returned is
// either the argument or the message text, and the caller frees neither.
static const char *info_or_not_available(const char *text)
{
   return str_is_empty(text) ? msg_text_get(MSG_NOT_AVAILABLE) : text;
}

// One line per configured port; the simple menu adds its names and ids.
static void info_port_lines(struct displaylist_request *info)
{
   // The extra lines need settings, a menu driver found by the configured name and that driver's
   // simple_lists flag; if one is missing, each port gets its single line only.
   const struct settings *settings = config_get_ptr();
   const struct menu_driver *named = settings ? menu_driver_named(settings->arrays.menu_driver) : NULL;
   bool details = named && named->simple_lists;
   for (unsigned port = 0; port < INPUT_MAX_USERS; port++)
   {
      // Skipped ports keep their numbers: with ports 0 and 2 configured the list shows "Port #0"
      // and "Port #2". The number is the zero-based index, not a count.
      if (!input_autoconfigure_configured[port])
         continue;
      char line[4096];
      snprintf(line, sizeof(line), "Port #%u device name: %s (#%u)", port,
               info_or_not_available(input_config_get_device_name(port)), input_config_get_device_name_index(port));
      info_line(info, line, MSG_SYSTEM_INFO_CONTROLLER_ENTRY);
      if (!details)
         continue;
      // Kept in a variable because it also decides what the config name line below may show.
      const char *display = input_config_get_device_display_name(port);
      snprintf(line, sizeof(line), " Device display name: %s", info_or_not_available(display));
      info_line(info, line, MSG_SYSTEM_INFO_CONTROLLER_ENTRY);
      // The config name is looked up only when the device has a display name; otherwise this line
      // reports not available.
      snprintf(line, sizeof(line), " Device config name: %s",
               str_is_empty(display) ? msg_text_get(MSG_NOT_AVAILABLE)
                                     : info_or_not_available(input_config_get_device_config_name(port)));
      info_line(info, line, MSG_SYSTEM_INFO_CONTROLLER_ENTRY);
      // Both ids are printed in decimal, so an id usually written as 0x1000 appears here as 4096.
      snprintf(line, sizeof(line), " Device VID/PID: %d/%d", input_config_get_device_vid(port),
               input_config_get_device_pid(port));
      info_line(info, line, MSG_SYSTEM_INFO_CONTROLLER_ENTRY);
   }
}

// Needs a non-null frontend; the two memory callbacks are optional. The same pair of amounts is
// shown once per unit.
static void info_memory_lines(struct displaylist_request *info, const struct frontend_driver *frontend)
{
   // A missing callback counts as 0, and a 0 on either side drops all the memory lines instead of
   // showing half a figure.
   unsigned long long used = frontend->get_free_mem ? frontend->get_free_mem() : 0;
   unsigned long long total = frontend->get_total_mem ? frontend->get_total_mem() : 0;
   if (!used || !total)
      return;
   static const struct
   {
      // Number of bits to shift right, so 20 divides by 1048576. The remainder is dropped:
      // 1610612736 bytes give 1536 with shift 20 and 1 with shift 30.
      unsigned shift;
      const char *unit;
   } units[] = {{0, "B"}, {20, "MB"}, {30, "GB"}};
   for (const auto &unit : units)
   {
      char line[255];
      snprintf(line, sizeof(line), "%s %s: %llu/%llu %s", msg_text_get(MSG_MEMORY), msg_text_get(MSG_IN_BYTES),
               used >> unit.shift, total >> unit.shift, unit.unit);
      info_line(info, line, MSG_SYSTEM_INFO_ENTRY);
   }
}

// The caller has already checked that get_powerstate exists. The text is put together from an
// optional percentage and an optional state.
static void info_power_line(struct displaylist_request *info, const struct frontend_driver *frontend)
{
   // The callback takes both pointers, but only the percentage reaches the screen.
   int seconds = 0;
   int percent = 0;
   enum frontend_powerstate state = frontend->get_powerstate(&seconds, &percent);
   // Must start empty, because the steps below append with strlcat and the percentage may be left
   // out.
   char text[255] = "";
   // 0 is taken as "no percentage known", so it prints nothing.
   if (percent != 0)
      snprintf(text, sizeof(text), "%d%%", percent);
   if (state == FRONTEND_POWERSTATE_NONE)
   {
      // With a percentage of 80 this gives "80%", a space and the not-available text.
      strlcat(text, " ", sizeof(text));
      strlcat(text, msg_text_get(MSG_NOT_AVAILABLE), sizeof(text));
   }
   else if ((unsigned)state <= FRONTEND_POWERSTATE_ON_POWER_SOURCE)
   {
      // The unsigned comparison above also rejects negative states, and a state out of range adds
      // nothing after the percentage.
      strlcat(text, " (", sizeof(text));
      // State 1 takes MSG_POWER_SOURCE_NO_SOURCE itself, state 2 the message after it, and so on.
      // The power source messages must therefore stay consecutive and in the order of the state
      // enum.
      strlcat(text, msg_text_get((msg_enum)(MSG_POWER_SOURCE_NO_SOURCE + (unsigned)state - 1)), sizeof(text));
      strlcat(text, ")", sizeof(text));
   }
   info_named_line(info, MSG_POWER_SOURCE, text);
}

// Needs a non-null frontend, which displaylist_system_info checks. The callbacks are optional one
// by one, so a driver that lacks some of them simply shows fewer lines.
static void info_frontend_lines(struct displaylist_request *info, const struct frontend_driver *frontend)
{
   info_named_line(info, MSG_FRONTEND_IDENTIFIER, frontend->ident ? frontend->ident : "");
   if (frontend->get_os)
   {
      // Preset so that a callback that fills in nothing still prints an empty name and v0.0.
      char os[255] = "";
      int major = 0;
      int minor = 0;
      frontend->get_os(os, sizeof(os), &major, &minor);
      char line[4096];
      snprintf(line, sizeof(line), "%s : %s (v%d.%d)", msg_text_get(MSG_FRONTEND_OS), os, major, minor);
      info_line(info, line, MSG_SYSTEM_INFO_ENTRY);
   }
   info_memory_lines(info, frontend);
   if (frontend->get_powerstate)
      info_power_line(info, frontend);
}

// What this program was built with, each line in its own format.
struct info_feature
{
   msg_enum text;
   // Kept per row because some lines put a space before the colon and others do not.
   const char *separator;
   // A fixed value in the table and not a run-time check, so it has to be edited when the build
   // gains or loses the feature.
   bool present;
};

// Addresses a feature's text by its distance from MSG_FEATURES_FIRST. Inserting a message into
// that range shifts every later offset, and the table below must then be renumbered. The cast is
// needed because the sum is an integer.
static constexpr msg_enum info_feature_text(unsigned offset)
{
   return (msg_enum)(MSG_FEATURES_FIRST + offset);
}

// The rows appear on screen in table order, which is not the offset order: PNG to TGA run from 9
// down to 6, and 27 and 28 come after 33. Run-time core loading uses an enum outside the offset
// range.
static const struct info_feature info_features[] = {
   {info_feature_text(0), ": ", true},        // KeloraDB
   {info_feature_text(1), ": ", true},        // overlays
   {info_feature_text(2), ": ", true},        // command interface
   {info_feature_text(3), " : ", true},       // network command interface
   {info_feature_text(4), " : ", false},      // network gamepad
   {info_feature_text(5), ": ", false},       // Cocoa
   {info_feature_text(9), ": ", true},        // PNG
   {info_feature_text(8), ": ", true},        // JPEG
   {info_feature_text(7), ": ", true},        // BMP
   {info_feature_text(6), ": ", true},        // TGA
   {info_feature_text(10), ": ", false},      // SDL1.2
   {info_feature_text(11), ": ", false},      // SDL2
   {info_feature_text(12), ": ", false},      // Vulkan
   {info_feature_text(13), ": ", false},      // Metal
   {info_feature_text(14), ": ", false},      // OpenGL
   {info_feature_text(15), ": ", false},      // OpenGL ES
   {info_feature_text(16), ": ", true},       // threads
   {info_feature_text(17), ": ", false},      // KMS/EGL
   {info_feature_text(18), ": ", false},      // Udev
   {info_feature_text(19), ": ", false},      // OpenVG
   {info_feature_text(20), ": ", false},      // EGL
   {info_feature_text(21), ": ", false},      // X11
   {info_feature_text(22), ": ", false},      // Wayland
   {info_feature_text(23), ": ", false},      // XVideo
   {info_feature_text(24), ": ", false},      // ALSA
   {info_feature_text(25), ": ", false},      // OSS
   {info_feature_text(26), ": ", false},      // OpenAL
   {info_feature_text(29), ": ", false},      // OpenSL
   {info_feature_text(30), ": ", false},      // RSound
   {info_feature_text(31), ": ", false},      // RoarAudio
   {info_feature_text(32), ": ", false},      // JACK
   {info_feature_text(33), ": ", false},      // PulseAudio
   {info_feature_text(27), ": ", false},      // CoreAudio
   {info_feature_text(28), ": ", false},      // CoreAudio V3
   {info_feature_text(34), ": ", true},       // DirectSound
   {info_feature_text(35), ": ", true},       // WASAPI
   {info_feature_text(36), ": ", true},       // XAudio2
   {info_feature_text(37), ": ", true},       // zlib
   {info_feature_text(38), ": ", true},       // 7zip
   {info_feature_text(39), ": ", true},       // dynamic libraries
   {MSG_FEATURE_DYNAMIC_LOADING, ": ", true}, // run-time loading of the core library
   {info_feature_text(40), ": ", false},      // Cg
   {info_feature_text(41), ": ", false},      // GLSL
   {info_feature_text(43), ": ", true},       // HLSL
   {info_feature_text(44), ": ", false},      // libxml2
   {info_feature_text(45), ": ", false},      // SDL image
   {info_feature_text(47), ": ", false},      // FFmpeg
   {info_feature_text(48), ": ", false},      // mpv
   {info_feature_text(49), ": ", false},      // CoreText
   {info_feature_text(50), ": ", false},      // FreeType
   {info_feature_text(51), ": ", true},       // STB TrueType
   {info_feature_text(52), ": ", true},       // netplay
   {info_feature_text(53), ": ", false},      // Python
   {info_feature_text(54), ": ", false},      // Video4Linux2
   {info_feature_text(55), ": ", false},      // Libusb
};

// Present and absent features are both listed, so the number of lines is the same on each call.
static void info_feature_lines(struct displaylist_request *info)
{
   for (const auto &feature : info_features)
   {
      char line[255];
      snprintf(line, sizeof(line), "%s%s%s", msg_text_get(feature.text), feature.separator,
               msg_text_get(feature.present ? MSG_YES : MSG_NO));
      info_line(info, line, MSG_SYSTEM_INFO_ENTRY);
   }
}

// Appends only; displaylist_info_fill has cleared the list before. The order of the calls is the
// order on screen.
void displaylist_system_info(struct displaylist_request *info, const struct frontend_driver *frontend)
{
   // __DATE__ is the day this source file was compiled, so an incremental build that skips the
   // file keeps the older date.
   info_named_line(info, MSG_BUILD_DATE, __DATE__);
   char line[255] = "";
   runloop_compiler_string(2, line, sizeof(line));
   info_line(info, line, MSG_SYSTEM_INFO_ENTRY);
   info_processor_lines(info, frontend);
   info_port_lines(info);
   // info_frontend_lines reads through the pointer without testing it, so the test has to be here.
   if (frontend)
      info_frontend_lines(info, frontend);
   info_feature_lines(info);
}

// Same format as info_named_line, but bound to the core information enum.
static void info_core_line(struct displaylist_request *info, msg_enum text, const char *value)
{
   char line[4096];
   snprintf(line, sizeof(line), "%s: %s", msg_text_get(text), value);
   info_line(info, line, MSG_CORE_INFO_ENTRY);
}

// A null list gives no line, while an empty one still gives its heading. Two authors "A" and "B"
// are shown as "A, B" after the heading.
static void info_core_list_line(struct displaylist_request *info, msg_enum text, const struct string_list *list)
{
   if (!list)
      return;
   char joined[4096] = "";
   string_list_join(joined, sizeof(joined), list, ", ");
   info_core_line(info, text, joined);
}

// Shared by the page of a known core and the fallback page for a core without information.
static void info_core_delete(struct displaylist_request *info)
{
   displaylist_add_row(info, MSG_CORE_DELETE, MSG_CORE_DELETE_NAME, INFO_CORE_DELETE_TYPE);
}

// The firmware check marks each file missing or present; the frontend's
// missing-firmware flag follows the required ones.
static void info_core_firmware(struct displaylist_request *info, const struct core_info *record)
{
   const struct settings *settings = config_get_ptr();
   bool missing_required = false;
   // Cleared first, so that a warning left from an earlier check does not outlive it; it is set
   // again only if a required file is missing.
   runloop_set_firmware_missing(false);
   // Has to run before the rows are built, because they read the missing mark of each file.
   // Without settings the system directory is passed as an empty string.
   bool checked = core_info_list_update_missing_firmware(record->path, settings ? settings->paths.system_directory : "",
                                                         &missing_required);
   if (missing_required)
      runloop_set_firmware_missing(true);
   // A failed check adds no firmware lines, not even the heading, but the flag has already been
   // updated above.
   if (!checked)
      return;
   // The empty value makes this line a heading for the files that follow.
   info_core_line(info, MSG_CORE_INFO_FIRMWARE, "");
   for (unsigned i = 0; record->firmware && i < record->firmware_count; i++)
   {
      const struct core_info_firmware *firmware = &record->firmware[i];
      // Without a description there is nothing to name the file by, so it gets no row.
      if (!firmware->desc)
         continue;
      char line[4096];
      snprintf(line, sizeof(line), "(!) %s, %s: %s",
               msg_text_get(firmware->missing ? MSG_FIRMWARE_MISSING : MSG_FIRMWARE_PRESENT),
               msg_text_get(firmware->optional ? MSG_FIRMWARE_OPTIONAL : MSG_FIRMWARE_REQUIRED), firmware->desc);
      info_line(info, line, MSG_CORE_INFO_ENTRY);
   }
}

// Works on the record it is given, which may be null. Absent fields and lists are left out, so the
// length of the page depends on the core.
void displaylist_core_info(struct displaylist_request *info, const struct core_info *record)
{
   const struct settings *settings = config_get_ptr();
   // Without parsed core information only a placeholder and the delete row are shown, and here the
   // delete row does not depend on the core updater setting.
   if (!record || !record->config)
   {
      displaylist_add_row(info, MSG_NO_CORE_INFORMATION_AVAILABLE, MSG_NO_CORE_INFORMATION_AVAILABLE_NAME, 0);
      info_core_delete(info);
      return;
   }
   // Not static, because the values belong to the record of this call.
   const struct
   {
      msg_enum text;
      const char *value;
   } fields[] = {
      {MSG_CORE_INFO_CORE_NAME, record->core_name},
      {MSG_CORE_INFO_CORE_LABEL, record->display_name},
      {MSG_CORE_INFO_SYSTEM_NAME, record->systemname},
      {MSG_CORE_INFO_SYSTEM_MANUFACTURER, record->system_manufacturer},
   };
   // Only a null field is skipped; an empty string still gives its heading.
   for (const auto &field : fields)
      if (field.value)
         info_core_line(info, field.text, field.value);
   info_core_list_line(info, MSG_CORE_INFO_CATEGORIES, record->categories_list);
   info_core_list_line(info, MSG_CORE_INFO_AUTHORS, record->authors_list);
   info_core_list_line(info, MSG_CORE_INFO_PERMISSIONS, record->permissions_list);
   info_core_list_line(info, MSG_CORE_INFO_LICENSES, record->licenses_list);
   info_core_list_line(info, MSG_CORE_INFO_SUPPORTED_EXTENSIONS, record->supported_extensions_list);
   if (record->firmware_count > 0)
      info_core_firmware(info, record);
   // Notes are shown as they stand, one row per note and without a heading.
   for (unsigned i = 0; record->notes_list && i < record->notes_list->size; i++)
      info_line(info, record->notes_list->elems[i].data, MSG_CORE_INFO_ENTRY);
   if (settings && settings->bools.menu_show_core_updater)
      info_core_delete(info);
}

// Lists each interface with its address. After a successful query this function owns the array and
// the strings in it.
static void info_network(struct displaylist_request *info)
{
   // Comes before the query because Windows socket calls fail until the process has started
   // Winsock.
   net_init();
   struct net_ifinfo interfaces = {};
   if (!net_interfaces_get(&interfaces))
   {
      displaylist_add_row(info, MSG_NO_SETTINGS_FOUND, MSG_NO_SETTINGS_FOUND_NAME, 0);
      return;
   }
   for (size_t i = 0; i < interfaces.size; i++)
   {
      const struct net_ifinfo_entry *entry = &interfaces.entries[i];
      char line[255];
      snprintf(line, sizeof(line), "%s (%s) : %s\n", msg_text_get(MSG_INTERFACE), entry->name ? entry->name : "",
               entry->host ? entry->host : "");
      info_line(info, line, MSG_NETWORK_INFO_ENTRY);
   }
   // The strings go before the array, since the array holds the only pointers to them. The rows
   // were formatted into a local buffer, so no row text points into this memory.
   for (size_t i = 0; i < interfaces.size; i++)
   {
      free(interfaces.entries[i].name);
      free(interfaces.entries[i].host);
   }
   free(interfaces.entries);
}

// Serves the core counters and the frontend counters alike; base keeps their entry numbers apart.
void displaylist_perf_counters(struct displaylist_request *info, struct perf_counter **counters, unsigned count,
                               unsigned base)
{
   if (!counters || count == 0)
   {
      displaylist_add_row(info, MSG_NO_PERFORMANCE_COUNTERS, MSG_NO_PERFORMANCE_COUNTERS_NAME, 0);
      return;
   }
   // The number follows the slot, not the row: with a base of 100 and slot 1 empty, slots 0 and 2
   // become 100 and 102. A row can thus be traced back to its counter by subtracting base.
   for (unsigned i = 0; i < count; i++)
      if (counters[i] && counters[i]->ident)
         menu_list_add_entry(info->list, counters[i]->ident, "", (msg_enum)(base + i), base + i, 0, 0);
}

// Returns false for a list type that is not handled here. Each case clears the list itself, so
// that such a type leaves the existing rows alone.
bool displaylist_info_fill(enum displaylist_type type, struct displaylist_request *info, bool *push_only)
{
   *push_only = false;
   switch (type)
   {
      case DL_SYSTEM_INFO:
         menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
         // The frontend pointer may be null; the builder copes with that.
         displaylist_system_info(info, frontend_get_ptr());
         return true;
      case DL_CORE_INFO:
         menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
         displaylist_core_info(info, core_info_current_get());
         *push_only = true;
         return true;
      case DL_NETWORK_INFO:
         menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
         info_network(info);
         return true;
      case DL_PERFCOUNTERS_CORE:
      case DL_PERFCOUNTERS_FRONTEND:
      {
         bool core = type == DL_PERFCOUNTERS_CORE;
         menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
         // Array, count and base must be chosen by the same test, or the rows would point at the
         // wrong set of counters.
         displaylist_perf_counters(info, core ? perf_core_counters() : perf_frontend_counters(),
                                   core ? perf_core_counter_count() : perf_frontend_counter_count(),
                                   core ? DISPLAYLIST_PERF_CORE_BASE : DISPLAYLIST_PERF_FRONTEND_BASE);
         // Switched off explicitly, so a value already set in the request does not carry over to
         // the counter lists.
         info->refresh_indices = false;
         *push_only = true;
         return true;
      }
      case DL_ACHIEVEMENTS:
         menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
         // This call receives the whole request and appends the rows itself.
         cheevos_populate_menu(info);
         return true;
      default:
         return false;
   }
}
