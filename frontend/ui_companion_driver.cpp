/*
 * Keeps the companion in use and its instance, and hands out that companion's tables of native
 * windows, message boxes, file dialogs and application calls. The getters fall back to the head of
 * the list, so they work before ui_companion_driver_init_first has run. The instance has a shorter
 * life: it appears only when the start-on-boot setting lets init run, and
 * ui_companion_driver_deinit ends it while leaving the companion selected. The plain functions are
 * shared do-nothing operations for the companions' own tables.
 */
#include "frontend/ui_companion_driver.h"

#include <stdlib.h>

#include "config/configuration.h"

const struct ui_companion_driver *const ui_companion_drivers[] = {
   &ui_companion_win32,
   &ui_companion_null,
   NULL,
};

static const struct ui_companion_driver *ui_companion;
static void *ui_companion_data;

const struct ui_companion_driver *ui_companion_get_ptr(void)
{
   return ui_companion ? ui_companion : ui_companion_drivers[0];
}

const char *ui_companion_get_ident(void)
{
   const struct ui_companion_driver *ui = ui_companion_get_ptr();
   return ui ? ui->ident : "null";
}

void *ui_companion_get_data(void)
{
   return ui_companion_data;
}

void ui_companion_driver_init_first(void)
{
   const struct settings *settings = config_get_ptr();
   // Selected before the setting is read, so the tables are served even when no instance is
   // started.
   ui_companion = ui_companion_drivers[0];
   if (settings && settings->bools.ui_companion_start_on_boot && ui_companion->init)
      ui_companion_data = ui_companion->init();
}

void ui_companion_driver_deinit(void)
{
   // Without an instance the companion's deinit is not called, so it never receives NULL from
   // here.
   if (ui_companion && ui_companion->deinit && ui_companion_data)
      ui_companion->deinit(ui_companion_data);
   // Cleared so that a second deinit does nothing.
   ui_companion_data = NULL;
}

const struct ui_window_driver *ui_companion_driver_get_window_ptr(void)
{
   const struct ui_companion_driver *ui = ui_companion_get_ptr();
   return ui ? ui->window : NULL;
}

const struct ui_msg_window_driver *ui_companion_driver_get_msg_window_ptr(void)
{
   const struct ui_companion_driver *ui = ui_companion_get_ptr();
   return ui ? ui->msg_window : NULL;
}

const struct ui_browser_window_driver *ui_companion_driver_get_browser_window_ptr(void)
{
   const struct ui_companion_driver *ui = ui_companion_get_ptr();
   return ui ? ui->browser_window : NULL;
}

const struct ui_application_driver *ui_companion_driver_get_application_ptr(void)
{
   const struct ui_companion_driver *ui = ui_companion_get_ptr();
   return ui ? ui->application : NULL;
}

void *ui_companion_plain_init(void)
{
   return calloc(1, 4);
}

void ui_companion_plain_deinit(void *data)
{
   free(data);
}

int ui_companion_plain_iterate(void *, unsigned)
{
   return 0;
}

void ui_companion_plain_toggle(void *, bool)
{
}

void ui_companion_plain_event_command(void *, int)
{
}

void ui_companion_plain_notify_content_loaded(void *)
{
}

void ui_companion_plain_notify_list_loaded(void *, void *, void *)
{
}
