/*
 * Describes a location back end as a table of functions with an identifying string; init returns
 * an instance pointer, and the other functions take a data pointer first.
 */
#ifndef INPUT_LOCATION_DRIVER_H
#define INPUT_LOCATION_DRIVER_H

struct location_driver
{
   void *(*init)(void);
   void (*free)(void *data);
   bool (*start)(void *data);
   void (*stop)(void *data);
   bool (*get_position)(void *data, double *latitude, double *longitude, double *horizontal_accuracy,
                        double *vertical_accuracy);
   void (*set_interval)(void *data, unsigned interval_ms, unsigned distance);
   const char *ident;
};

extern const struct location_driver location_null;

// The location drivers, ended by NULL.
extern const struct location_driver *const location_drivers[];

#endif
