#ifndef MESSAGES_MSG_LANGUAGES_H
#define MESSAGES_MSG_LANGUAGES_H

// The text, help and label functions of the languages other than English.
// A text function answers "null" where the language has no text; a help
// function answers -1 where it has no help, leaving the no-information text
// of the user's language in an empty buffer. msg_text_get and msg_help_get
// then fall back to English.

#include <stddef.h>

#include "messages/msg_hash.h"

const char *msg_text_ja(msg_enum msg);
const char *msg_text_fr(msg_enum msg);
const char *msg_text_es(msg_enum msg);
const char *msg_text_de(msg_enum msg);
const char *msg_text_it(msg_enum msg);
const char *msg_text_nl(msg_enum msg);
const char *msg_text_pt_br(msg_enum msg);
const char *msg_text_pt_pt(msg_enum msg);
const char *msg_text_ru(msg_enum msg);
const char *msg_text_ko(msg_enum msg);
const char *msg_text_zh_tw(msg_enum msg);
const char *msg_text_zh_cn(msg_enum msg);
const char *msg_text_eo(msg_enum msg);
const char *msg_text_pl(msg_enum msg);
const char *msg_text_vi(msg_enum msg);
const char *msg_text_ar(msg_enum msg);
const char *msg_text_el(msg_enum msg);

int msg_help_ja(msg_enum msg, char *s, size_t len);
int msg_help_es(msg_enum msg, char *s, size_t len);
int msg_help_de(msg_enum msg, char *s, size_t len);
int msg_help_it(msg_enum msg, char *s, size_t len);
int msg_help_pt_br(msg_enum msg, char *s, size_t len);
int msg_help_pt_pt(msg_enum msg, char *s, size_t len);
int msg_help_ko(msg_enum msg, char *s, size_t len);
int msg_help_zh_tw(msg_enum msg, char *s, size_t len);
int msg_help_zh_cn(msg_enum msg, char *s, size_t len);
int msg_help_vi(msg_enum msg, char *s, size_t len);
int msg_help_ar(msg_enum msg, char *s, size_t len);
int msg_help_el(msg_enum msg, char *s, size_t len);

// The label copies that their languages' text functions ask first; they
// answer as msg_label_en does.
const char *msg_label_de(msg_enum msg);
const char *msg_label_ko(msg_enum msg);
const char *msg_label_pt_br(msg_enum msg);
const char *msg_label_ar(msg_enum msg);
const char *msg_label_el(msg_enum msg);

#endif
