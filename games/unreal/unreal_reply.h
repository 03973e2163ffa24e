// Unreal Tournament rules, info and players replies, read without sockets or windows. Pure code.
#ifndef FRAGSCOPE_UNREAL_REPLY_H
#define FRAGSCOPE_UNREAL_REPLY_H

#include <stdint.h>

#include "games/reply_sink.h"

// The two requests, each with its line feed and terminating zero, sent in this order to
// the port above the game port (the table's portOffset, modules/unreal.cpp).
extern const char UT_RULES_INFO_REQUEST[15];
extern const char UT_PLAYERS_REQUEST[11];

enum { UT_MAX_PLAYERS_PER_DATAGRAM = 64, UT_MAX_SERIES = 4, UT_MAX_UNNUMBERED = 32 };

// A datagram with a key player_N (a key, not a name or a value holding the text).
int UT_isPlayersDatagram(const char* text);

// Parses one reply datagram held as a terminated text, cutting it in place. Answers 0,
// having touched neither text nor sink, when it holds no "queryid"; otherwise hands the
// players (a players datagram: each player_N, frags_N and ping_N gathered by N, in any
// order, a row for each N with a name) or the key and value pairs (queryid and final
// not among them) to sink, calls sink.accepted() and answers 1.
int UT_parseReply(char* text, ReplySink& sink);

// The datagrams of one reply seen so far, by their number in queryid.
struct UTReplySeries {
    unsigned long reply;
    uint32_t partsSeen;       // bit k-1 for datagram k
    unsigned long finalPart;  // the number of the datagram with final, 0 until it came
};

// What one query has taken in so far: the replies by their number, a few of them, and
// the datagrams that no series can number (numbered 0 or past 32, without a number, or of
// a reply past the first few) by a hash of their text, a few of them.
struct UTQueryState {
    UTReplySeries series[UT_MAX_SERIES];
    int used;
    uint64_t unnumbered[UT_MAX_UNNUMBERED];
    int unnumberedUsed;
};

void UT_resetQueryState(UTQueryState& state);

enum UTTakeResult { UT_REFUSED, UT_TAKEN, UT_IGNORED };

// Takes one datagram of a query: refused, with nothing touched, without "queryid";
// ignored, with nothing touched, when it repeats a datagram already taken or comes after
// its reply's final one, and, once UT_MAX_UNNUMBERED of them were taken, when no series
// numbers it; else parsed as UT_parseReply does.
UTTakeResult UT_takeDatagram(UTQueryState& state, char* text, ReplySink& sink);

// Orders two players-list cells: Ping and Score by their leading numbers, Player as text
// with ASCII case ignored.
int UT_compareCells(char* a, char* b, int column, int order);

#endif
