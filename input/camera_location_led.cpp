/*
 * Holds the single camera driver and the single location driver that serve the core, each as a
 * chosen driver plus the instance it returned. Control requests choose, create and free them and
 * keep the wanted and own-driver flags, while the start, stop and poll functions forward to the
 * driver when an instance exists. For the camera, the core's callbacks have to be set before the
 * init request, which reads the capabilities and frame size from them. Both start functions also
 * consult the user's permission setting.
 */
#include "input/input_front.h"

#include <string.h>

#include "config/configuration.h"
#include "input/camera_driver.h"
#include "input/location_driver.h"
#include "kelora-common/log/log.h"
#include "run/driver_list.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"

// The camera and location fronts: the driver a core asked for, found,
// started and freed; its frames and positions go straight to the core.
static struct kelo_camera_ops camera_cb;
// Records the request, not the state of the device: CAMERA_CTL_IS_ACTIVE returns this even when no
// instance exists.
static bool camera_wanted;
static bool camera_own_driver;
// Survives CAMERA_CTL_DEINIT, so a later init uses the same driver without a new search.
static const struct camera_driver *camera_driver_current;
// Owned here: made by CAMERA_CTL_INIT and freed by CAMERA_CTL_DEINIT.
static void *camera_instance;

static bool location_wanted;
static bool location_own_driver;
static const struct location_driver *location_driver_current;
static void *location_instance;

static void camera_driver_find(void)
{
   // Without settings the null driver is looked up by name.
   const struct settings *settings = config_get_ptr();
   const char *name = settings ? settings->arrays.camera_driver : "null";
   camera_driver_current = camera_drivers[driver_list_find_or_first(driver_list_ident<struct camera_driver>,
                                                                    camera_drivers, "camera", name)];
}

bool camera_driver_ctl(enum camera_driver_ctl_state state, void *data)
{
   switch (state)
   {
      case CAMERA_CTL_NONE:
      case CAMERA_CTL_RESET:
         // Forgets the instance without freeing it, so a live camera needs CAMERA_CTL_DEINIT
         // first.
         camera_driver_current = NULL;
         camera_instance = NULL;
         camera_wanted = false;
         camera_own_driver = false;
         return true;
      case CAMERA_CTL_DEINIT:
         if (camera_instance && camera_driver_current)
         {
            // The core hears of the end while the instance still exists; the hook is skipped if no
            // camera was running.
            if (camera_cb.deinitialized)
               camera_cb.deinitialized();
            camera_driver_current->free(camera_instance);
         }
         camera_instance = NULL;
         return true;
      case CAMERA_CTL_SET_OWN_DRIVER:
         camera_own_driver = true;
         return true;
      case CAMERA_CTL_UNSET_OWN_DRIVER:
         camera_own_driver = false;
         return true;
      case CAMERA_CTL_STOP:
         camera_driver_stop();
         return true;
      case CAMERA_CTL_START:
         return camera_driver_start();
      case CAMERA_CTL_OWNS_DRIVER:
         return camera_own_driver;
      case CAMERA_CTL_IS_ACTIVE:
         return camera_wanted;
      case CAMERA_CTL_FIND_DRIVER:
         camera_driver_find();
         return true;
      case CAMERA_CTL_INIT:
      {
         // A repeated init succeeds at once, without a second instance or a second initialized
         // call to the core.
         if (camera_instance)
            return true;
         if (!camera_driver_current)
            camera_driver_find();
         const struct settings *settings = config_get_ptr();
         camera_instance = camera_driver_current->init(settings ? settings->arrays.camera_device : NULL, camera_cb.caps,
                                                       camera_cb.width, camera_cb.height);
         if (!camera_instance)
         {
            log_error("Failed to initialize camera driver. Will continue without camera.\n");
            // A failed start-up withdraws the request too, so CAMERA_CTL_IS_ACTIVE then answers
            // false.
            camera_wanted = false;
            return false;
         }
         // Called once the instance is stored, so the core may start the camera from inside this
         // hook.
         if (camera_cb.initialized)
            camera_cb.initialized();
         return true;
      }
      case CAMERA_CTL_SET_ACTIVE:
         camera_wanted = true;
         return true;
      case CAMERA_CTL_UNSET_ACTIVE:
         camera_wanted = false;
         return true;
      case CAMERA_CTL_SET_CB:
         if (!data)
            return false;
         // The callbacks are copied, so the caller's struct may go away afterwards; data must
         // point to a complete kelo_camera_ops.
         memcpy(&camera_cb, data, sizeof(camera_cb));
         return true;
   }
   return true;
}

bool camera_driver_start(void)
{
   if (!camera_driver_current || !camera_instance || !camera_driver_current->start)
      return false;
   const struct settings *settings = config_get_ptr();
   // A camera the user has not allowed still reports success after the message below, unlike
   // location_driver_start, which reports failure.
   if (settings && settings->bools.camera_allow)
      return camera_driver_current->start(camera_instance);
   // The core runs on without frames.
   runloop_msg_queue_push("Camera is explicitly disabled.\n", 1, 180, false);
   return true;
}

void camera_driver_stop(void)
{
   if (camera_driver_current && camera_instance && camera_driver_current->stop)
      camera_driver_current->stop(camera_instance);
}

bool camera_driver_poll(void)
{
   // Zero capabilities mean the core set no camera callbacks or asked for no kind of frame, so the
   // driver is left alone.
   if (!camera_cb.caps || !camera_driver_current || !camera_instance || !camera_driver_current->poll)
      return false;
   return camera_driver_current->poll(camera_instance, camera_cb.frame_raw_framebuffer, camera_cb.frame_opengl_texture);
}

bool location_driver_ctl(enum location_driver_ctl_state state, void *)
{
   switch (state)
   {
      case LOCATION_CTL_NONE:
         // As with the camera, the instance is dropped without being freed; LOCATION_CTL_DEINIT
         // comes first if there is one.
         location_driver_current = NULL;
         location_instance = NULL;
         location_wanted = false;
         location_own_driver = false;
         return true;
      case LOCATION_CTL_DEINIT:
      {
         // These callbacks live in the run loop's system info, not in this file. The hook runs
         // even without an instance, unlike the camera's.
         const struct kelo_location_ops *ops = &runloop_system_info_ptr()->location_ops;
         if (ops->deinitialized)
            ops->deinitialized();
         if (location_instance && location_driver_current)
            location_driver_current->free(location_instance);
         location_instance = NULL;
         return true;
      }
      case LOCATION_CTL_SET_ACTIVE:
         location_wanted = true;
         return true;
      case LOCATION_CTL_UNSET_ACTIVE:
         location_wanted = false;
         return true;
      case LOCATION_CTL_IS_ACTIVE:
         return location_wanted;
      case LOCATION_CTL_SET_OWN_DRIVER:
         location_own_driver = true;
         return true;
      case LOCATION_CTL_UNSET_OWN_DRIVER:
         location_own_driver = false;
         return true;
      case LOCATION_CTL_OWNS_DRIVER:
         return location_own_driver;
   }
   // Any other request resets.
   location_driver_current = NULL;
   location_wanted = false;
   location_own_driver = false;
   return true;
}

const struct location_driver **location_driver_current_ptr(void)
{
   // Gives out the address of the variable, so the caller can replace the chosen driver as well as
   // read it.
   return &location_driver_current;
}

bool find_location_driver(void)
{
   const struct settings *settings = config_get_ptr();
   const char *name = settings ? settings->arrays.location_driver : "null";
   location_driver_current = location_drivers[driver_list_find_or_first(driver_list_ident<struct location_driver>,
                                                                        location_drivers, "location", name)];
   return true;
}

bool location_driver_init(void)
{
   if (!location_driver_current)
      find_location_driver();
   // Does not look for an existing instance, so an old one has to be released with
   // LOCATION_CTL_DEINIT before this is called again.
   location_instance = location_driver_current->init();
   return location_instance != NULL;
}

bool location_driver_has_instance(void)
{
   return location_instance != NULL;
}

bool location_driver_start(void)
{
   if (!location_driver_current || !location_instance || !location_driver_current->start)
      return false;
   const struct settings *settings = config_get_ptr();
   // The permission is read at each start; changing it does not stop a driver that is already
   // running.
   if (settings && settings->bools.location_allow)
      return location_driver_current->start(location_instance);
   runloop_msg_queue_push("Location is explicitly disabled.\n", 1, 180, false);
   return false;
}

void location_driver_stop(void)
{
   if (location_driver_current && location_instance && location_driver_current->stop)
      location_driver_current->stop(location_instance);
}

bool location_driver_get_position(double *latitude, double *longitude, double *horizontal_accuracy,
                                  double *vertical_accuracy)
{
   // With no usable driver all four outputs become zero and the result is false, so callers tell a
   // real position at 0,0 by the return value. The four pointers must be valid.
   if (location_driver_current && location_instance && location_driver_current->get_position)
      return location_driver_current->get_position(location_instance, latitude, longitude, horizontal_accuracy,
                                                   vertical_accuracy);
   *latitude = 0.0;
   *longitude = 0.0;
   *horizontal_accuracy = 0.0;
   *vertical_accuracy = 0.0;
   return false;
}

void location_driver_set_interval(unsigned interval_ms, unsigned interval_distance)
{
   // Without an instance the interval is dropped, not kept for a later init.
   if (location_driver_current && location_instance && location_driver_current->set_interval)
      location_driver_current->set_interval(location_instance, interval_ms, interval_distance);
}
