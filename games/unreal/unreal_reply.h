// Unreal Tournament rules, info and players replies, read without sockets or windows. Pure code.
#ifndef FRAGSCOPE_UNREAL_REPLY_H
#define FRAGSCOPE_UNREAL_REPLY_H

#include "games/reply_sink.h"

// The two requests, each with its line feed and terminating zero, sent in this order to
// the port above the game port.
extern const char UT_RULES_INFO_REQUEST[15];
extern const char UT_PLAYERS_REQUEST[11];
enum { UT_QUERY_PORT_OFFSET = 1 };

// Parses one reply datagram held as a terminated text, cutting it in place. Answers 0,
// having touched neither text nor sink, when it holds no "queryid"; otherwise hands the
// player groups (a datagram naming "player_") or the key and value pairs to sink, calls
// sink.accepted() and answers 1.
int UT_parseReply(char* text, ReplySink& sink);

// Orders two players-list cells: Ping and Score by their leading numbers, Player as text
// with ASCII case ignored.
int UT_compareCells(char* a, char* b, int column, int order);

#endif
