#ifndef RUN_VERSION_H
#define RUN_VERSION_H

// The version the program reports.
#define VANTORO_VERSION "1.7.6"

#endif
