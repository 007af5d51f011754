/*
 * Fills the settings list with the rows for the menu's look, file browser, media players, user
 * interface and playlists. Each public function fetches the configuration, describes its rows as
 * setting_row values whose targets point straight into that configuration, and hands them to the
 * append helpers. The running menu driver is read first and decides which rows are shown, so the
 * result fits the driver in force at the time of the call. Where a group has subgroups, the number
 * passed in picks one table per call. A true result means nothing failed, even if no row was
 * added; false means an append failed.
 */
#include "menu/menu_setting_groups.h"

#include "command.h"
#include "config/configuration.h"
#include "frontend/ui_companion_driver.h"
#include "gfx/video_front.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_setting.h"
#include "menu/menu_setting_print.h"
#include "menu/menu_setting_rows.h"

// The menu's own settings: its appearance, the file browser, multimedia,
// the user interface and the playlists. Many rows belong to one menu
// driver and are left out under the others.

namespace
{
// The menu driver the list is built for.
struct menu_kind
{
   // At most one of these is true, since they come from comparing one string with four different
   // names. All four are false under any other driver, which then gets the rows that have no
   // condition and those hidden just under kgui.
   bool xmb, nimbus, glui, kgui;
   bool filtered; // the video driver can filter the menu's picture itself
};

// Takes a snapshot of the driver name and of one video driver flag. Nothing here refreshes it
// later, so after a change of either the rows have to be built again to match.
menu_kind menu_kind_now(const struct settings *settings)
{
   // The name is borrowed from the configuration, not copied. That is enough because it is read
   // only within this function and the result keeps bools alone.
   const char *ident = settings->arrays.menu_driver;
   menu_kind kind = {};
   kind.xmb = str_equal(ident, "xmb");
   kind.nimbus = str_equal(ident, "nimbus");
   kind.glui = str_equal(ident, "glui");
   kind.kgui = str_equal(ident, "kgui");
   kind.filtered = video_driver_test_flag(NULL, 6);
   return kind;
}

// Rows take this as their last argument. Note the two helpers: setting_row_bool wants shown before
// the flags, while setting_rows_bool takes the flags right after the default. A flag put in the
// place of shown would turn into a bool without an error.
constexpr uint64_t ADV = SETTING_FLAG_ADVANCED;
// Both rows that carry this flag also name a command: menu_pause_kelora and
// video_disable_composition.
constexpr uint64_t AUTO = SETTING_FLAG_AUTO_COMMAND;

// An unsigned choice from 0 to last whose ok opens the list of values.
setting_row choice(const char *key, uint32_t *target, uint32_t default_value, uint32_t last, setting_print_t print,
                   bool shown = true, uint64_t flags = 0)
{
   // The casts are needed because a braced initializer refuses to turn a uint32_t variable into a
   // double by itself. No min is named, as the range starts at 0; last is the highest value and
   // not the count, so a last of 9 gives ten values.
   return {.key = key,
           .type = SETTING_UINT,
           .target = target,
           .default_value = (double)default_value,
           .shown = shown,
           .flags = flags,
           .range = SETTING_ROW_RANGE,
           .max = (double)last,
           .dropdown = true,
           .print = print};
}

// An opacity of 0 to 1 in hundredths.
setting_row opacity(const char *key, float *target, float default_value, bool shown)
{
   // The bounds 0 and 1 with a step of 0.01 make a hundred steps from clear to solid. The rounding
   // format writes three decimals, so a default of 0.3 reads as 0.300.
   return {.key = key,
           .type = SETTING_FLOAT,
           .target = target,
           .default_value = default_value,
           .shown = shown,
           .range = SETTING_ROW_RANGE,
           .max = 1,
           .step = 0.01f,
           .rounding = "%.3f",
           .dropdown = true};
}

} // namespace

// Subgroups 0, 1 and 2 return from inside the switch; any other number leaves it and gets the long
// display table at the end. A new subgroup therefore needs its own case, or it will repeat the
// display rows.
bool setting_rows_appearance(const struct setting_rows *rows, unsigned subgroup)
{
   struct settings *settings = config_get_ptr();
   // Without a configuration there is nothing for a target to point to. This counts as success, so
   // that a chain of groups joined by their results would not stop here.
   if (!settings)
      return true;
   // Taken once and used for the whole call, so the rows of one subgroup agree about which driver
   // they are for.
   menu_kind kind = menu_kind_now(settings);
   // These four pointers are shorthand for the parts of the configuration. The rows keep addresses
   // inside those parts, so the configuration must outlive the settings made from them.
   struct settings::settings_bools *b = &settings->bools;
   struct settings::settings_uints *u = &settings->uints;
   struct settings::settings_floats *f = &settings->floats;
   struct settings::settings_paths *p = &settings->paths;
   // The two drivers share the kiosk, content password and left thumbnail rows, among others. Rows
   // that test kind.xmb alone stay hidden under nimbus.
   bool xmb_or_nimbus = kind.xmb || kind.nimbus;
   switch (subgroup)
   {
      case 0:
      {
         // The wallpaper and both opacity rows appear under every driver but kgui, and the kgui
         // rows take their place there. Linear filtering and the internal upscale need two things
         // at once, kgui and a video driver with the filter flag. For kgui_menu_color_theme the
         // arguments 4 and 32 mean that value 4 is the default among 33 values, 0 to 32. The
         // ticker speed starts at 1.0, moves by 0.1 between 0.1 and 10, and its format adds the
         // letter x, giving 1.0x.
         const setting_row state[] = {
            {.key = "menu_wallpaper",
             .type = SETTING_PATH,
             .target = p->menu_wallpaper,
             .default_text = "",
             .size = sizeof(p->menu_wallpaper),
             .shown = !kind.kgui,
             .values = "png"},
            opacity("menu_wallpaper_opacity", &f->menu_wallpaper_opacity, 0.3f, !kind.kgui),
            opacity("menu_framebuffer_opacity", &f->menu_framebuffer_opacity, 0.9f, !kind.kgui),
            setting_row_bool("menu_dynamic_wallpaper_enable", &b->menu_dynamic_wallpaper_enable, true, kind.xmb),
            {.key = "menu_pause_kelora",
             .type = SETTING_BOOL,
             .target = &b->menu_pause_kelora,
             .default_value = 1,
             .flags = AUTO,
             .command = EVENT_CMD_AUDIO_BY_MENU},
            setting_row_bool("menu_mouse_enable", &b->menu_mouse_enable, true, true, ADV),
            setting_row_bool("menu_pointer_enable", &b->menu_pointer_enable, false, true, ADV),
            setting_row_bool("menu_kgui_border_filler_enable", &b->kgui_border_filler_enable, true, kind.kgui),
            setting_row_bool("menu_kgui_background_filler_thickness_enable",
                             &b->kgui_background_filler_thickness_enable, true, kind.kgui),
            setting_row_bool("menu_kgui_border_filler_thickness_enable", &b->kgui_border_filler_thickness_enable, true,
                             kind.kgui),
            setting_row_bool("menu_linear_filter", &b->menu_linear_filter, true, kind.kgui && kind.filtered),
            choice("kgui_internal_upscale_level", &u->kgui_internal_upscale_level, 0, 9, setting_print_kgui_upscale,
                   kind.kgui && kind.filtered, ADV),
            setting_row_bool("menu_kgui_lock_aspect", &b->menu_kgui_lock_aspect, true, kind.kgui),
            choice("kgui_menu_color_theme", &u->kgui_menu_color_theme, 4, 32, setting_print_kgui_color_theme,
                   kind.kgui),
            // The presets are looked for among the assets.
            {.key = "kgui_menu_theme_preset",
             .type = SETTING_PATH,
             .target = p->kgui_menu_theme_preset,
             .default_text = p->assets_directory,
             .size = sizeof(p->kgui_menu_theme_preset),
             .shown = kind.kgui,
             .values = "cfg"},
            setting_row_bool("menu_horizontal_animation", &b->menu_horizontal_animation, true, kind.xmb, ADV),
            choice("menu_ticker_type", &u->menu_ticker_type, 0, 1, setting_print_ticker_type),
            {.key = "menu_ticker_speed",
             .type = SETTING_FLOAT,
             .target = &f->menu_ticker_speed,
             .default_value = 1.0,
             .range = SETTING_ROW_RANGE,
             .min = 0.1,
             .max = 10,
             .step = 0.1f,
             .rounding = "%.1fx",
             .dropdown = true},
         };
         // The table is a local array and is gone once this returns. The targets stay valid
         // because they point into the configuration; a pointer to one of the rows would not.
         return SETTING_ROWS_APPEND(rows, state);
      }
      case 1:
         // A single row needs no table, so the helper that builds and appends in one step is used
         // and its result is passed on.
         return setting_rows_bool(rows, "menu_navigation_wraparound_enable", &b->menu_navigation_wraparound_enable,
                                  true, ADV);
      case 2:
      {
         // Keys and members do not always share a name: menu_enable_kiosk_mode writes
         // kiosk_mode_enable. Both kiosk rows depend on the same condition, so the switch and its
         // password appear together or not at all. The password's target is a char array, which
         // loses its length when it becomes a pointer; size carries that length along and must be
         // taken from the same member.
         const setting_row view[] = {
            setting_row_bool("menu_show_advanced_settings", &b->menu_show_advanced_settings, false),
            setting_row_bool("menu_enable_kiosk_mode", &b->kiosk_mode_enable, false, xmb_or_nimbus),
            {.key = "menu_disable_kiosk_mode_password",
             .type = SETTING_STRING,
             .target = p->kiosk_mode_password,
             .default_text = "",
             .size = sizeof(p->kiosk_mode_password),
             .shown = xmb_or_nimbus,
             .secret = true},
            setting_row_bool("threaded_data_runloop_enable", &b->threaded_data_runloop_enable, true, true, ADV),
         };
         return SETTING_ROWS_APPEND(rows, view);
      }
      // Leaves the switch for the display table below, whatever the number is.
      default:
         break;
   }
   // The unsigned rows whose minimum is above 0 repeat it as their offset, 72 for the DPI value
   // and 20 for the scale factor; change the two together. The three font colours default to 255
   // each, which is white. The font, layout and icon theme of xmb name the reinit command, while
   // its colour theme, shadows and ribbon do not. The ribbon row stores its choice in
   // menu_shader_pipeline, default 2 of 0 to 6. Both thumbnail rows share a print function and the
   // range 0 to 3, but the first starts at 3 and the left one at 0.
   const setting_row display[] = {
      setting_row_bool("dpi_override_enable", &b->dpi_override_enable, false, kind.glui),
      {.key = "dpi_override_value",
       .type = SETTING_UINT,
       .target = &u->dpi_override_value,
       .default_value = 200,
       .shown = kind.glui,
       .range = SETTING_ROW_RANGE,
       .min = 72,
       .max = 999,
       .offset = 72,
       .dropdown = true},
      choice("xmb_alpha_factor", &u->xmb_alpha_factor, 75, 100, NULL, kind.xmb),
      {.key = "xmb_scale_factor",
       .type = SETTING_UINT,
       .target = &u->xmb_scale_factor,
       .default_value = 100,
       .shown = kind.xmb,
       .range = SETTING_ROW_RANGE,
       .min = 20,
       .max = 200,
       .offset = 20,
       .dropdown = true},
      {.key = "xmb_font",
       .type = SETTING_PATH,
       .target = p->xmb_font,
       .default_text = "",
       .size = sizeof(p->xmb_font),
       .shown = kind.xmb,
       .command = EVENT_CMD_REINIT},
      choice("menu_font_color_red", &u->menu_font_color_red, 255, 255, NULL, kind.xmb, ADV),
      choice("menu_font_color_green", &u->menu_font_color_green, 255, 255, NULL, kind.xmb, ADV),
      choice("menu_font_color_blue", &u->menu_font_color_blue, 255, 255, NULL, kind.xmb, ADV),
      {.key = "xmb_layout",
       .type = SETTING_UINT,
       .target = &u->xmb_layout,
       .shown = kind.xmb,
       .range = SETTING_ROW_RANGE,
       .max = 2,
       .command = EVENT_CMD_REINIT,
       .print = setting_print_xmb_layout},
      {.key = "xmb_theme",
       .type = SETTING_UINT,
       .target = &u->xmb_theme,
       .shown = kind.xmb,
       .range = SETTING_ROW_RANGE,
       .max = 11,
       .command = EVENT_CMD_REINIT,
       .print = setting_print_xmb_icon_theme},
      setting_row_bool("xmb_shadows_enable", &b->xmb_shadows_enable, true, kind.xmb),
      choice("xmb_ribbon_enable", &u->menu_shader_pipeline, 2, 6, setting_print_xmb_shader_pipeline, kind.xmb),
      choice("xmb_menu_color_theme", &u->xmb_menu_color_theme, 4, 11, setting_print_xmb_color_theme, kind.xmb),
      setting_row_bool("menu_use_preferred_system_color_theme", &b->menu_use_preferred_system_color_theme, false,
                       kind.nimbus),
      setting_row_bool("menu_show_load_core", &b->menu_show_load_core, true),
      setting_row_bool("menu_show_load_content", &b->menu_show_load_content, true),
      setting_row_bool("menu_show_information", &b->menu_show_information, true),
      setting_row_bool("menu_show_configurations", &b->menu_show_configurations, true),
      setting_row_bool("menu_show_overlay_settings", &b->menu_show_overlays, true),
      setting_row_bool("menu_show_latency_settings", &b->menu_show_latency, true),
      setting_row_bool("menu_show_rewind_settings", &b->menu_show_rewind, true),
      setting_row_bool("menu_show_help", &b->menu_show_help, true),
      setting_row_bool("content_show_settings", &b->content_show_settings, true, xmb_or_nimbus),
      {.key = "content_show_settings_password",
       .type = SETTING_STRING,
       .target = p->content_show_settings_password,
       .default_text = "",
       .size = sizeof(p->content_show_settings_password),
       .shown = xmb_or_nimbus,
       .secret = true},
      setting_row_bool("content_show_favorites", &b->content_show_favorites, true),
      setting_row_bool("content_show_images", &b->content_show_images, true),
      setting_row_bool("content_show_music", &b->content_show_music, true),
      setting_row_bool("content_show_history", &b->content_show_history, true),
      setting_row_bool("content_show_netplay", &b->content_show_netplay, true),
      setting_row_bool("content_show_add", &b->content_show_add, true),
      setting_row_bool("content_show_playlists", &b->content_show_playlists, true),
      setting_row_bool("materialui_icons_enable", &b->materialui_icons_enable, true, kind.glui, ADV),
      choice("materialui_menu_color_theme", &u->materialui_menu_color_theme, 0, 6, setting_print_glui_color_theme,
             kind.glui),
      opacity("materialui_menu_header_opacity", &f->menu_header_opacity, 1.0f, kind.glui),
      opacity("materialui_menu_footer_opacity", &f->menu_footer_opacity, 1.0f, kind.glui),
      setting_row_bool("kgui_show_start_screen", &b->kgui_show_start_screen, true, true, ADV),
      choice("thumbnails", &u->menu_thumbnails, 3, 3, setting_print_thumbnails, xmb_or_nimbus || kind.kgui),
      choice("kgui_thumbnail_downscaler", &u->kgui_thumbnail_downscaler, 0, 2, setting_print_kgui_downscaler,
             kind.kgui),
      // The catalogue's identifier of this row holds a blank.
      choice("left thumbnails", &u->menu_left_thumbnails, 0, 3, setting_print_thumbnails, xmb_or_nimbus),
      setting_row_bool("xmb_vertical_thumbnails", &b->xmb_vertical_thumbnails, false, xmb_or_nimbus),
      setting_row_bool("menu_timedate_enable", &b->menu_timedate_enable, true, true, ADV),
      choice("menu_timedate_style", &u->menu_timedate_style, 5, 7, setting_print_timedate_style),
      setting_row_bool("menu_battery_level_enable", &b->menu_battery_level_enable, true, true, ADV),
      setting_row_bool("menu_core_enable", &b->menu_core_enable, true, true, ADV),
      setting_row_bool("menu_show_sublabels", &b->menu_show_sublabels, true, kind.kgui),
   };
   return SETTING_ROWS_APPEND(rows, display);
}

// The subgroup is left unnamed because this group has one part, yet the parameter stays so that
// the signature matches the other groups.
bool setting_rows_file_browser(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   // The order of the test matters: with no configuration the left side is already true, and the
   // address of the member on the right is never formed.
   return !settings ||
          setting_rows_bool(rows, "menu_navigation_browser_filter_supported_extensions_enable",
                            &settings->bools.menu_navigation_browser_filter_supported_extensions_enable, true);
}

// Same contract as the other groups: no configuration means no rows and success.
bool setting_rows_multimedia(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   struct settings::settings_bools *b = &settings->bools;
   // The rows are appended from left to right and the first failure skips the rest, leaving the
   // earlier ones already added. The keys are written out by hand and not derived from the
   // members, as use_builtin_player over builtin_mediaplayer_enable shows, so renaming a member
   // does not rename its key.
   return setting_rows_bool(rows, "automatically_add_content_to_playlist", &b->automatically_add_content_to_playlist,
                            true) &&
          setting_rows_bool(rows, "use_builtin_player", &b->builtin_mediaplayer_enable, true) &&
          setting_rows_bool(rows, "use_builtin_image_viewer", &b->builtin_imageviewer_enable, true) &&
          setting_rows_bool(rows, "filter_by_current_Core", &b->filter_by_current_core, true);
}

bool setting_rows_user_interface(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   struct settings::settings_bools *b = &settings->bools;
   // The companion driver called null stands for having none. The comparison is with that text,
   // not with a null pointer.
   bool companion = !str_equal(ui_companion_get_ident(), "null");
   // The last three rows are shown just when there is a real companion driver; the first two of
   // them are also advanced, the menu bar is not. Of the companion pair, enabling defaults to off
   // while starting on boot defaults to on. Turning composition off carries a reinit command,
   // unlike the plain bools around it.
   const setting_row interface[] = {
      setting_row_bool("pause_nonactive", &b->pause_nonactive, true),
      {.key = "video_disable_composition",
       .type = SETTING_BOOL,
       .target = &b->video_disable_composition,
       .flags = AUTO,
       .command = EVENT_CMD_REINIT},
      setting_row_bool("menu_show_online_updater", &b->menu_show_online_updater, true),
      setting_row_bool("menu_show_core_updater", &b->menu_show_core_updater, true),
      setting_row_bool("quick_menu_show_take_screenshot", &b->quick_menu_show_take_screenshot, true),
      setting_row_bool("quick_menu_show_save_load_state", &b->quick_menu_show_save_load_state, true),
      setting_row_bool("quick_menu_show_undo_save_load_state", &b->quick_menu_show_undo_save_load_state, true),
      setting_row_bool("quick_menu_show_add_to_favorites", &b->quick_menu_show_add_to_favorites, true),
      setting_row_bool("quick_menu_show_start_recording", &b->quick_menu_show_start_recording, true),
      setting_row_bool("quick_menu_show_start_streaming", &b->quick_menu_show_start_streaming, true),
      setting_row_bool("quick_menu_show_reset_core_association", &b->quick_menu_show_reset_core_association, true),
      setting_row_bool("quick_menu_show_options", &b->quick_menu_show_options, true),
      setting_row_bool("quick_menu_show_controls", &b->quick_menu_show_controls, true),
      setting_row_bool("quick_menu_show_cheats", &b->quick_menu_show_cheats, true),
      setting_row_bool("quick_menu_show_shaders", &b->quick_menu_show_shaders, true),
      setting_row_bool("quick_menu_show_save_core_overrides", &b->quick_menu_show_save_core_overrides, true),
      setting_row_bool("quick_menu_show_save_game_overrides", &b->quick_menu_show_save_game_overrides, true),
      setting_row_bool("quick_menu_show_information", &b->quick_menu_show_information, true),
      setting_row_bool("ui_companion_enable", &b->ui_companion_enable, false, companion, ADV),
      setting_row_bool("ui_companion_start_on_boot", &b->ui_companion_start_on_boot, true, companion, ADV),
      setting_row_bool("ui_menubar_enable", &b->ui_menubar_enable, true, companion),
   };
   return SETTING_ROWS_APPEND(rows, interface);
}

// Subgroup 0 is the history and any other number gives the playlist rows, so one call never adds
// both.
bool setting_rows_playlists(const struct setting_rows *rows, unsigned subgroup)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   struct settings::settings_bools *b = &settings->bools;
   if (subgroup == 0)
   {
      // The history size starts at 100 and asks for a lower limit alone, so the row names no
      // maximum, unlike the ranged rows elsewhere.
      const setting_row history[] = {
         setting_row_bool("history_list_enable", &b->history_list_enable, true, true, ADV),
         {.key = "content_history_size",
          .type = SETTING_UINT,
          .target = &settings->uints.content_history_size,
          .default_value = 100,
          .range = SETTING_ROW_MIN_ONLY,
          .dropdown = true},
      };
      return SETTING_ROWS_APPEND(rows, history);
   }
   // The core name row belongs to kgui. One comparison answers that, so the full snapshot from
   // menu_kind_now, which also asks the video driver, is not taken here. Rename, remove and
   // sorting default to on; the old format and the sublabels default to off.
   const setting_row playlist[] = {
      setting_row_bool("playlist_entry_rename", &b->playlist_entry_rename, true),
      setting_row_bool("playlist_entry_remove", &b->playlist_entry_remove, true),
      setting_row_bool("playlist_sort_alphabetical", &b->playlist_sort_alphabetical, true),
      setting_row_bool("playlist_use_old_format", &b->playlist_use_old_format, false),
      setting_row_bool("playlist_show_sublabels", &b->playlist_show_sublabels, false),
      setting_row_bool("playlist_show_core_name", &b->playlist_show_core_name, true,
                       str_equal(settings->arrays.menu_driver, "kgui")),
   };
   return SETTING_ROWS_APPEND(rows, playlist);
}
