#ifndef MENU_CBS_MENU_CBS_REFRESH_H
#define MENU_CBS_MENU_CBS_REFRESH_H

struct file_list;

// Rebuilds into list the level on top of the menu stack, through the list
// builder for a tab's label, else through the level's own deferred push:
// 0 when it was built (or there is nothing to build it with), -1 without
// list or menu_list or when the build failed.
int action_refresh_default(struct file_list *list, struct file_list *menu_list);

#endif
