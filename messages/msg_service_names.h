#ifndef MESSAGES_MSG_SERVICE_NAMES_H
#define MESSAGES_MSG_SERVICE_NAMES_H

// Names that several catalogue texts spell, kept in one place so that every
// text and every language says the same. The address sits in the reserved
// ".example" domain until the service's real one is settled.
#define MSG_ACHIEVEMENTS_SERVICE_NAME    "KeloTrophies"
#define MSG_ACHIEVEMENTS_SERVICE_ADDRESS "https://trophies.vantoro.example"
#define MSG_RATING_SCHEME_NAME           "KeloRating"

#endif
