#ifndef INPUT_INPUT_AUTOCONFIGURE_H
#define INPUT_INPUT_AUTOCONFIGURE_H

// Every port's autoconfiguration binds lose their pad button and axis
// (labels stay), and the device name indexes are cleared.
void input_autoconfigure_reset(void);

#endif
