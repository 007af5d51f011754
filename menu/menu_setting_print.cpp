/*
 * Turns a setting's current value into the text the menu shows, written into a buffer of len bytes
 * that the caller supplies. Choices go through small name tables or runs of consecutive catalogue
 * texts; numbers get special words for special values; a last group reads live state from the
 * video driver, the input configuration, the core or the cheat manager. Shared helpers fetch the
 * value and check its range. Where a setting, its value or a name is missing, many of the
 * functions write nothing, so the buffer should hold a sensible text beforehand.
 */
#include "menu/menu_setting_print.h"

#include <stdio.h>

#include "cheat_manager.h"
#include "config/configuration.h"
#include "gfx/video_front.h"
#include "input/input_binds.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_animation.h"
#include "menu/menu_setting.h"
#include "messages/msg_ids.h"
#include "runloop.h"

namespace
{
// A value's name: a catalogue text (in the user's language), or a literal
// that is the same in every language; neither for a value without one.
struct setting_name
{
   // Zero means no catalogue text. A row such as {0, "Local"} skips this field to reach the
   // literal, and an empty row {} has neither.
   msg_enum msg;
   const char *literal;
};

// Keeps the table's length in its type, so setting_print_names deduces N and no count has to be
// passed or kept in step.
template <size_t N> using setting_names = setting_name[N];

// Reads through the setting's pointer, so the result is the value of this moment. On false the
// output is left unset and must not be used.
bool setting_uint(const struct setting_record *setting, uint32_t *value)
{
   if (!setting || !setting->value.unsigned_integer)
      return false;
   *value = *setting->value.unsigned_integer;
   return true;
}

void setting_print_name(const setting_name *name, char *s, size_t len)
{
   // The literal wins when both are present. An empty row takes neither branch and leaves s as it
   // was.
   if (name->literal)
      strlcpy(s, name->literal, len);
   else if (name->msg)
      strlcpy(s, msg_text_get(name->msg), len);
}

// The table's own length is the range check. With the three CRT names, value 1 prints "15 KHz",
// while value 3 is out of range and leaves s untouched.
template <size_t N>
void setting_print_names(struct setting_record *setting, char *s, size_t len, const setting_names<N> &names)
{
   uint32_t value;
   if (setting_uint(setting, &value) && value < N)
      setting_print_name(&names[value], s, len);
}

// Names that are count catalogue texts in a row, from first.
void setting_print_name_run(struct setting_record *setting, char *s, size_t len, msg_enum first, unsigned count)
{
   // The text's id is computed, not looked up, so the catalogue must keep these texts next to each
   // other and in the order of the values. With a count of 8, values 0 to 7 print first to first +
   // 7, and 8 prints nothing.
   uint32_t value;
   if (setting_uint(setting, &value) && value < count)
      strlcpy(s, msg_text_get(first + value), len);
}
} // namespace

void setting_print_streaming_mode(struct setting_record *setting, char *s, size_t len)
{
   static const setting_names<4> names = {{0, "Twitch"}, {0, "YouTube"}, {0, "Local"}, {0, "Custom"}};
   setting_print_names(setting, s, len, names);
}

// Both quality settings share one numbering. Values 0 to 7 have empty rows here and print nothing,
// 8 prints "Custom" and 11 prints "High".
void setting_print_stream_quality(struct setting_record *setting, char *s, size_t len)
{
   // The streaming qualities follow the eight recording ones.
   static const setting_names<12> names = {
      {}, {}, {}, {}, {}, {}, {}, {}, {0, "Custom"}, {0, "Low"}, {0, "Medium"}, {0, "High"},
   };
   setting_print_names(setting, s, len, names);
}

// Covers the lower part of that numbering only, so a streaming quality such as 8 falls outside the
// table and prints nothing.
void setting_print_record_quality(struct setting_record *setting, char *s, size_t len)
{
   static const setting_names<8> names = {
      {0, "Custom"},
      {0, "Low"},
      {0, "Medium"},
      {0, "High"},
      {0, "Lossless"},
      {0, "WebM Fast"},
      {0, "WebM High Quality"},
      {0, "GIF"},
   };
   setting_print_names(setting, s, len, names);
}

void setting_print_thumbnails(struct setting_record *setting, char *s, size_t len)
{
   static const setting_names<4> names = {
      {MSG_OFF}, {MSG_THUMBNAILS_SCREENSHOTS}, {MSG_THUMBNAILS_TITLE_SCREENS}, {MSG_THUMBNAILS_BOXARTS}};
   setting_print_names(setting, s, len, names);
}

// The count given here must match the number of texts the catalogue holds from the first one on:
// too large a number would show an unrelated text, too small a one would leave the last values
// blank.
void setting_print_timedate_style(struct setting_record *setting, char *s, size_t len)
{
   setting_print_name_run(setting, s, len, MSG_TIMEDATE_STYLE_FIRST, 8);
}

void setting_print_kgui_color_theme(struct setting_record *setting, char *s, size_t len)
{
   setting_print_name_run(setting, s, len, MSG_KGUI_COLOR_THEME_FIRST, 33);
}

void setting_print_kgui_downscaler(struct setting_record *setting, char *s, size_t len)
{
   setting_print_name_run(setting, s, len, MSG_KGUI_DOWNSCALER_FIRST, 3);
}

void setting_print_kgui_upscale(struct setting_record *setting, char *s, size_t len)
{
   setting_print_name_run(setting, s, len, MSG_KGUI_UPSCALE_FIRST, 10);
}

void setting_print_ticker_type(struct setting_record *setting, char *s, size_t len)
{
   setting_print_name_run(setting, s, len, MSG_TICKER_TYPE_FIRST, 2);
}

// A new theme goes at the end of the table, since moving a row would give stored values another
// name.
void setting_print_xmb_icon_theme(struct setting_record *setting, char *s, size_t len)
{
   // Not the catalogue's order: the value is what the configuration keeps.
   static const setting_names<12> names = {
      {MSG_XMB_ICON_THEME_MONOCHROME},  {MSG_XMB_ICON_THEME_FLATUI},
      {MSG_XMB_ICON_THEME_REACTIVE},    {MSG_XMB_ICON_THEME_PIXEL},
      {MSG_XMB_ICON_THEME_NEOACTIVE},   {MSG_XMB_ICON_THEME_SYSTEMATIC},
      {MSG_XMB_ICON_THEME_DOT_ART},     {MSG_XMB_ICON_THEME_CUSTOM},
      {MSG_XMB_ICON_THEME_ZADEZADEVIR}, {MSG_XMB_ICON_THEME_MONOCHROME_INVERTED},
      {MSG_XMB_ICON_THEME_AUTOMATIC},   {MSG_XMB_ICON_THEME_AUTOMATIC_INVERTED},
   };
   setting_print_names(setting, s, len, names);
}

void setting_print_xmb_layout(struct setting_record *setting, char *s, size_t len)
{
   static const setting_names<3> names = {{0, "Auto"}, {0, "Console"}, {0, "Handheld"}};
   setting_print_names(setting, s, len, names);
}

void setting_print_glui_color_theme(struct setting_record *setting, char *s, size_t len)
{
   // Not the catalogue's order either.
   static const setting_names<7> names = {
      {MSG_GLUI_THEME_BLUE}, {MSG_GLUI_THEME_BLUE_GREY}, {MSG_GLUI_THEME_DARK_BLUE}, {MSG_GLUI_THEME_GREEN},
      {MSG_GLUI_THEME_RED},  {MSG_GLUI_THEME_YELLOW},    {MSG_GLUI_THEME_SHIELD},
   };
   setting_print_names(setting, s, len, names);
}

void setting_print_xmb_color_theme(struct setting_record *setting, char *s, size_t len)
{
   setting_print_name_run(setting, s, len, MSG_XMB_COLOR_THEME_FIRST, 12);
}

void setting_print_xmb_shader_pipeline(struct setting_record *setting, char *s, size_t len)
{
   static const setting_names<7> names = {
      {MSG_OFF},
      {MSG_SHADER_PIPELINE_RIBBON_SIMPLIFIED},
      {MSG_SHADER_PIPELINE_RIBBON},
      {MSG_SHADER_PIPELINE_SIMPLE_SNOW},
      {MSG_SHADER_PIPELINE_SNOW},
      {MSG_SHADER_PIPELINE_BOKEH},
      {MSG_SHADER_PIPELINE_SNOWFLAKE},
   };
   setting_print_names(setting, s, len, names);
}

void setting_print_rotation(struct setting_record *setting, char *s, size_t len)
{
   static const setting_names<4> names = {{0, "Normal"}, {0, "90 deg"}, {0, "180 deg"}, {0, "270 deg"}};
   setting_print_names(setting, s, len, names);
}

void setting_print_crt_switchres(struct setting_record *setting, char *s, size_t len)
{
   static const setting_names<3> names = {{MSG_OFF}, {0, "15 KHz"}, {0, "31 KHz"}};
   setting_print_names(setting, s, len, names);
}

// Value 0 has a text of its own, listed apart; values 1 to 5 map to five consecutive texts, so 3
// prints MSG_RESAMPLER_QUALITY_LOWEST + 2.
void setting_print_resampler_quality(struct setting_record *setting, char *s, size_t len)
{
   static const setting_names<6> names = {
      {MSG_RESAMPLER_QUALITY_DONT_CARE},  {MSG_RESAMPLER_QUALITY_LOWEST},     {MSG_RESAMPLER_QUALITY_LOWEST + 1},
      {MSG_RESAMPLER_QUALITY_LOWEST + 2}, {MSG_RESAMPLER_QUALITY_LOWEST + 3}, {MSG_RESAMPLER_QUALITY_LOWEST + 4},
   };
   setting_print_names(setting, s, len, names);
}

void setting_print_analog_dpad_mode(struct setting_record *setting, char *s, size_t len)
{
   static const msg_enum names[3] = {MSG_NONE, MSG_LEFT_ANALOG, MSG_RIGHT_ANALOG};
   uint32_t value;
   // The remainder keeps the index inside the table, so every value gets a name, unlike the range
   // check elsewhere: 4 % 3 is 1 and prints the left analog text.
   if (setting_uint(setting, &value))
      strlcpy(s, msg_text_get(names[value % 3]), len);
}

// Button names stay literal because they read the same in every language; the rows that contain
// words come from the catalogue.
void setting_print_menu_toggle_combo(struct setting_record *setting, char *s, size_t len)
{
   static const setting_names<9> names = {
      {MSG_NONE},
      {0, "Down + L1 + R1 + Y"},
      {0, "L3 + R3"},
      {0, "L1 + R1 + Start + Select"},
      {0, "Start + Select"},
      {0, "L3 + R"},
      {0, "L + R"},
      {MSG_COMBO_HOLD_START},
      {MSG_COMBO_DOWN_SELECT},
   };
   setting_print_names(setting, s, len, names);
}

// Values without a name of their own share "None".
template <size_t N>
static void setting_print_share(struct setting_record *setting, char *s, size_t len, const setting_names<N> &names)
{
   uint32_t value;
   if (!setting_uint(setting, &value))
      return;
   // Only the catalogue id is tested, so a row with just a literal would also show as "None";
   // tables passed here must use catalogue texts. Value 0 has an empty row and a value past the
   // end has no row, and both print "None".
   if (value < N && names[value].msg)
      setting_print_name(&names[value], s, len);
   else
      strlcpy(s, msg_text_get(MSG_NETPLAY_SHARE_NONE), len);
}

void setting_print_share_digital(struct setting_record *setting, char *s, size_t len)
{
   static const setting_names<5> names = {
      {},
      {MSG_NETPLAY_SHARE_NO_PREFERENCE},
      {MSG_NETPLAY_SHARE_DIGITAL_SHARE},
      {MSG_NETPLAY_SHARE_DIGITAL_GRAPPLE},
      {MSG_NETPLAY_SHARE_DIGITAL_VOTE},
   };
   setting_print_share(setting, s, len, names);
}

void setting_print_share_analog(struct setting_record *setting, char *s, size_t len)
{
   static const setting_names<4> names = {
      {},
      {MSG_NETPLAY_SHARE_NO_PREFERENCE},
      {MSG_NETPLAY_SHARE_ANALOG_MAX},
      {MSG_NETPLAY_SHARE_ANALOG_AVERAGE},
   };
   setting_print_share(setting, s, len, names);
}

void setting_print_poll_type(struct setting_record *setting, char *s, size_t len)
{
   static const setting_names<3> names = {{MSG_POLL_TYPE_EARLY}, {MSG_POLL_TYPE_NORMAL}, {MSG_POLL_TYPE_LATE}};
   setting_print_names(setting, s, len, names);
}

void setting_print_log_level(struct setting_record *setting, char *s, size_t len)
{
   static const setting_names<4> names = {{0, "0 (Debug)"}, {0, "1 (Info)"}, {0, "2 (Warning)"}, {0, "3 (Error)"}};
   setting_print_names(setting, s, len, names);
}

// The bound comes from the catalogue's own language count, so this function needs no edit when a
// language joins the run.
void setting_print_language(struct setting_record *setting, char *s, size_t len)
{
   setting_print_name_run(setting, s, len, MSG_LANGUAGE_NAME_FIRST, MSG_LANGUAGE_COUNT);
}

void setting_print_aspect_ratio(struct setting_record *setting, char *s, size_t len)
{
   uint32_t value;
   // The names come from the video code's table, which is indexed by the setting's value;
   // ASPECT_RATIO_END is the first value that is not an index.
   if (setting_uint(setting, &value) && value < ASPECT_RATIO_END)
      strlcpy(s, video_aspect_ratio_table()[value].name, len);
}

// --- Numbers with special values -----------------------------------------

void setting_print_state_slot(struct setting_record *setting, char *s, size_t len)
{
   if (!setting || !setting->value.integer)
      return;
   // The number is written first and the remark appended, so automatic choice reads "-1 (Auto)"
   // and slot 3 just "3". strlcat takes the size of the whole buffer, not what is left of it.
   snprintf(s, len, "%d", *setting->value.integer);
   if (*setting->value.integer == -1)
      strlcat(s, " (Auto)", len);
}

void setting_print_monitor_index(struct setting_record *setting, char *s, size_t len)
{
   uint32_t value;
   if (!setting_uint(setting, &value))
      return;
   // Zero means that no monitor was picked, so real monitors are numbered from 1.
   if (value)
      snprintf(s, len, "%u", value);
   else
      strlcpy(s, "0 (Auto)", len);
}

void setting_print_wasapi_buffer(struct setting_record *setting, char *s, size_t len)
{
   if (!setting || !setting->value.integer)
      return;
   // Read as signed, because any negative value means automatic; zero is a separate case that
   // means off.
   int32_t value = *setting->value.integer;
   if (value < 0)
      strlcpy(s, "Auto", len);
   else if (value == 0)
      strlcpy(s, "0 (Off)", len);
   else
      snprintf(s, len, "%d", value);
}

void setting_print_crt_super(struct setting_record *setting, char *s, size_t len)
{
   uint32_t value;
   if (!setting_uint(setting, &value))
      return;
   // Values 0 and 1 are modes, not widths; from 2 on the number itself is shown, so 1920 prints
   // "1920".
   if (value == 0)
      strlcpy(s, "NATIVE", len);
   else if (value == 1)
      strlcpy(s, "DYNAMIC", len);
   else
      snprintf(s, len, "%u", value);
}

void setting_print_autosave_interval(struct setting_record *setting, char *s, size_t len)
{
   uint32_t value;
   if (!setting_uint(setting, &value))
      return;
   // Zero switches the interval off, so it gets the word for off and not "0" with a unit.
   if (value)
      snprintf(s, len, "%u %s", value, msg_text_get(MSG_SECONDS));
   else
      strlcpy(s, msg_text_get(MSG_OFF), len);
}

void setting_print_color_byte(struct setting_record *setting, char *s, size_t len)
{
   // Scales a fraction to a byte and cuts off the rest without rounding: 0.5 gives 127.5 and
   // prints "127", 1.0 prints "255".
   if (setting && setting->value.fraction)
      snprintf(s, len, "%d", (int)(*setting->value.fraction * 255.0f));
}

// Shows a size and, where it divides evenly, its factor over the core's size: with a base of 320,
// 960 prints "960 (3x)" and 1000 prints "1000". Testing base first also keeps the remainder from
// dividing by zero.
static void setting_print_multiple(struct setting_record *setting, char *s, size_t len, unsigned base)
{
   uint32_t value;
   if (!setting_uint(setting, &value))
      return;
   // Before a core has given its size there is no multiple to show.
   if (base && value % base == 0)
      snprintf(s, len, "%u (%ux)", value, value / base);
   else
      snprintf(s, len, "%u", value);
}

void setting_print_viewport_width(struct setting_record *setting, char *s, size_t len)
{
   // The base is read anew at each call, so the factor follows the core's current geometry.
   setting_print_multiple(setting, s, len, runloop_av_info_ptr()->geometry.base_w);
}

void setting_print_viewport_height(struct setting_record *setting, char *s, size_t len)
{
   setting_print_multiple(setting, s, len, runloop_av_info_ptr()->geometry.base_h);
}

// --- Live values ----------------------------------------------------------

void setting_print_refresh_rate_polled(struct setting_record *setting, char *s, size_t len)
{
   // The rate comes from the video driver; the setting is only checked for null and its own value
   // is not read.
   if (setting)
      snprintf(s, len, "%.3f Hz", (double)video_driver_get_refresh_rate());
}

void setting_print_refresh_rate_auto(struct setting_record *setting, char *s, size_t len)
{
   if (!setting)
      return;
   double rate = 0.0, deviation = 0.0;
   unsigned samples = 0;
   // Without enough measurements for a result the text says so and returns early, which also skips
   // the redraw request below.
   if (!video_monitor_fps_statistics(&rate, &deviation, &samples))
   {
      strlcpy(s, msg_text_get(MSG_NOT_AVAILABLE), len);
      return;
   }
   // The deviation is a fraction and is shown in percent: 0.0123 prints as "1.2% dev". The doubled
   // percent sign yields one in the text.
   snprintf(s, len, "%.3f Hz (%.1f%% dev, %u samples)", rate, 100.0 * deviation, samples);
   // The measurement goes on: the menu redraws so that the text follows.
   menu_animation_control(MENU_ANIMATION_CTL_SET_ACTIVE);
}

// The record's index_offset is the user, and the pad assigned to that user is read from the
// configuration, not from the setting's value. The bound check protects the per-user array.
void setting_print_joypad_index(struct setting_record *setting, char *s, size_t len)
{
   const struct settings *settings = config_get_ptr();
   if (!setting || !settings || setting->index_offset >= INPUT_MAX_USERS)
      return;
   // The pads connected are the ports named from the first on.
   unsigned pads = 0;
   while (pads < INPUT_MAX_USERS && input_config_get_device_name(pads))
      pads++;
   unsigned index = settings->uints.input_joypad_map[setting->index_offset];
   // A user may be mapped to a port where no pad is connected. With two pads, ports 0 and 1 are
   // valid and an index of 2 shows the text for disabled.
   if (index >= pads)
   {
      strlcpy(s, msg_text_get(MSG_DISABLED), len);
      return;
   }
   // The display name is preferred, and the plain device name stands in when there is none.
   const char *name = input_config_get_device_display_name(index);
   if (!name)
      name = input_config_get_device_name(index);
   // A name index other than zero is added to the name, as in "(#2)"; zero leaves the name bare.
   unsigned name_index = input_config_get_device_name_index(index);
   if (!name)
      snprintf(s, len, "%s (%s #%u)", msg_text_get(MSG_NOT_AVAILABLE), msg_text_get(MSG_PORT), index);
   else if (name_index)
      snprintf(s, len, "%s (#%u)", name, name_index);
   else
      strlcpy(s, name, len);
}

// Prefers the description the running core gives for the user's device type and falls back to a
// fixed name for a few known ids. The type is read from the configuration by user.
void setting_print_device_type(struct setting_record *setting, char *s, size_t len)
{
   const struct settings *settings = config_get_ptr();
   if (!setting || !settings || setting->index_offset >= INPUT_MAX_USERS)
      return;
   unsigned user = setting->index_offset;
   unsigned device = settings->uints.input_kelora_device[user];
   // The core's own name for the type, when it published the port's types.
   const struct system_record *system = runloop_system_info_ptr();
   if (system->port_types.data && user < system->port_types.size)
   {
      const struct kelo_controller_info *port = &system->port_types.data[user];
      // Both the id and a non-empty description are needed, so an entry with an empty text does
      // not end the search; a later one or the fixed names can still supply it.
      for (unsigned i = 0; port->types && i < port->num_types; i++)
         if (port->types[i].id == device && !str_is_empty(port->types[i].desc))
         {
            strlcpy(s, port->types[i].desc, len);
            return;
         }
   }
   // Ids 0, 1 and 5 have names here; any other id without a description from the core shows as
   // unknown.
   msg_enum name = device == 0   ? MSG_NONE
                   : device == 1 ? MSG_DEVICE_KELOPAD
                   : device == 5 ? MSG_DEVICE_KELOPAD_ANALOG
                                 : MSG_DEVICE_UNKNOWN;
   strlcpy(s, msg_text_get(name), len);
}

// A search text with the value in decimal and in hexadecimal.
static void setting_print_search_value(struct setting_record *setting, char *s, size_t len, msg_enum format)
{
   uint32_t value;
   // The catalogue text serves as the format and must take exactly two unsigned numbers, the
   // decimal one first. The value is passed twice for that reason, and translations have to keep
   // both conversions.
   if (setting_uint(setting, &value))
      snprintf(s, len, msg_text_get(format), value, value);
}

void setting_print_search_exact(struct setting_record *setting, char *s, size_t len)
{
   setting_print_search_value(setting, s, len, MSG_CHEAT_SEARCH_EXACT);
}

void setting_print_search_eqplus(struct setting_record *setting, char *s, size_t len)
{
   setting_print_search_value(setting, s, len, MSG_CHEAT_SEARCH_EQPLUS);
}

void setting_print_search_eqminus(struct setting_record *setting, char *s, size_t len)
{
   setting_print_search_value(setting, s, len, MSG_CHEAT_SEARCH_EQMINUS);
}

static void setting_print_search_text(struct setting_record *setting, char *s, size_t len, msg_enum text)
{
   // These comparisons have no operand to show, so the text is fixed and the setting is only
   // checked for null.
   if (setting)
      strlcpy(s, msg_text_get(text), len);
}

void setting_print_search_lt(struct setting_record *setting, char *s, size_t len)
{
   setting_print_search_text(setting, s, len, MSG_CHEAT_SEARCH_LT);
}

void setting_print_search_gt(struct setting_record *setting, char *s, size_t len)
{
   setting_print_search_text(setting, s, len, MSG_CHEAT_SEARCH_GT);
}

void setting_print_search_lte(struct setting_record *setting, char *s, size_t len)
{
   setting_print_search_text(setting, s, len, MSG_CHEAT_SEARCH_LTE);
}

void setting_print_search_gte(struct setting_record *setting, char *s, size_t len)
{
   setting_print_search_text(setting, s, len, MSG_CHEAT_SEARCH_GTE);
}

void setting_print_search_eq(struct setting_record *setting, char *s, size_t len)
{
   setting_print_search_text(setting, s, len, MSG_CHEAT_SEARCH_EQ);
}

void setting_print_search_neq(struct setting_record *setting, char *s, size_t len)
{
   setting_print_search_text(setting, s, len, MSG_CHEAT_SEARCH_NEQ);
}

void setting_print_browse_memory(struct setting_record *setting, char *s, size_t len)
{
   // The setting's value is the memory address being browsed. It is copied here, so the call below
   // gets a pointer to the copy and cannot move the setting itself.
   uint32_t address;
   if (!setting_uint(setting, &address))
      return;
   unsigned mask = 0, previous = 0, current = 0;
   // Used for its outputs: the browse action fills in the previous and current values at the
   // address. The mask is passed because the call takes one, but it is not shown.
   cheat_manager_match_action(CHEAT_MATCH_ACTION_TYPE_BROWSE, cheat_manager_get_state()->match_index, &address, &mask,
                              &previous, &current);
   snprintf(s, len, "Prev: %u Curr: %u", previous, current);
}

void setting_print_password(struct setting_record *setting, char *s, size_t len)
{
   // Not a hint of the length either.
   if (setting && !str_is_empty(setting->value.string))
      strlcpy(s, SETTING_SECRET_TEXT, len);
}
