#ifndef CONFIG_CONFIGURATION_KEY_NAMES_H
#define CONFIG_CONFIGURATION_KEY_NAMES_H

// Key names of the configuration files, matched ignoring case: a single
// printable character is its lower-case code; an unknown name logs and gives 0.
unsigned input_config_translate_str_to_rk(const char *name);

// The name of a core API key code into out (64 bytes); empty when it has none.
void input_keymaps_translate_rk_to_str(unsigned code, char *out);

#endif
