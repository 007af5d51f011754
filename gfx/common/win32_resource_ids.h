#ifndef GFX_COMMON_WIN32_RESOURCE_IDS_H
#define GFX_COMMON_WIN32_RESOURCE_IDS_H

/* Numbers shared by the resource script and the code: the window menu,
   its commands and the "Pick Core" dialog. Read by windres too, so plain
   defines only. */

#define IDI_ICON       1
#define IDR_MENU       101
#define IDD_PICKCORE   103
#define ID_CORELISTBOX 40002

#define ID_M_LOAD_CONTENT     40001
#define ID_M_RESET            40002
#define ID_M_QUIT             40003
#define ID_M_MENU_TOGGLE      40004
#define ID_M_PAUSE_TOGGLE     40005
#define ID_M_LOAD_CORE        40006
#define ID_M_LOAD_STATE       40007
#define ID_M_SAVE_STATE       40008
#define ID_M_DISK_CYCLE       40009
#define ID_M_DISK_NEXT        40010
#define ID_M_DISK_PREV        40011
#define ID_M_WINDOW_SCALE_1X  40012
#define ID_M_WINDOW_SCALE_10X 40021
#define ID_M_FULL_SCREEN      40022
#define ID_M_MOUSE_GRAB       40023
#define ID_M_STATE_INDEX_AUTO 40024
#define ID_M_TAKE_SCREENSHOT  40025
#define ID_M_MUTE_TOGGLE      40026
/* State slots 0 to 9: ids of their own, clear of screenshot and mute. */
#define ID_M_STATE_INDEX_0 40027
#define ID_M_STATE_INDEX_9 40036

#endif
