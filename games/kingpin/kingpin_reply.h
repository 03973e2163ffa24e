// Kingpin status replies, read without sockets or windows. Pure code.
#ifndef FRAGSCOPE_KINGPIN_REPLY_H
#define FRAGSCOPE_KINGPIN_REPLY_H

#include "games/reply_sink.h"

// The 12-byte status request, its terminating zero included.
extern const char KP_STATUS_REQUEST[12];

// Validates and parses a status reply held as a terminated text, cutting it in place.
// Answers 0 when it is not a status reply, having touched neither text nor sink;
// answers 1 after handing the panel texts and the rows to sink.
int KP_parseReply(char* text, ReplySink& sink);

// Orders two players-list cells: Ping and Score by their leading numbers, Player by
// letters and digits alone, case ignored. The texts may be rewritten.
int KP_compareCells(char* a, char* b, int column, int order);

// The text a Player cell shows: the name without its double quotes, read by the panel's
// decoding rule (core/text.h) and written in UTF-8, whole characters only within size - 1
// bytes, terminated.
void KP_shownPlayerText(const char* cell, char* text, size_t size);

#endif
