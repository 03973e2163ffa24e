// Half Life info, players and rules replies, read without sockets or windows. Pure code.
#ifndef FRAGSCOPE_HALFLIFE_REPLY_H
#define FRAGSCOPE_HALFLIFE_REPLY_H

#include <stddef.h>
#include <stdint.h>

#include "games/halflife/halflife_split.h"
#include "games/reply_sink.h"

// The requests of both protocols, sent in this order: the legacy info, players and rules,
// then the current info, and players and rules asking for a challenge.
extern const char HL_INFO_REQUEST[10];
extern const char HL_PLAYERS_REQUEST[13];
extern const char HL_RULES_REQUEST[11];
extern const char HL_SOURCE_INFO_REQUEST[25];
extern const char HL_PLAYERS_CHALLENGE_REQUEST[9];
extern const char HL_RULES_CHALLENGE_REQUEST[9];

// Reads little-endian fields and zero-terminated strings from the bytes received.
// A read past the end latches failure and answers 0 or "", so a walk can read a whole
// record and check ok() once afterwards.
class ByteCursor {
public:
    ByteCursor(const char* bytes, size_t length, size_t offset)
        : bytes_(bytes), length_(length), offset_(offset), ok_(1) {}
    int ok() const { return ok_; }
    unsigned readByte();
    unsigned readUint16();
    void skip(size_t count);
    // A string counts only when its terminating zero was received.
    const char* readString();
    uint32_t readUint32();
    int32_t readInt32();
    float readFloat();

private:
    int fits(size_t count);
    const char* bytes_;
    size_t length_;
    size_t offset_;
    int ok_;
};

// The three kinds of reply a query shows, each once.
enum HLReplyKind { HL_KIND_NONE = 0, HL_KIND_INFO = 1, HL_KIND_PLAYERS = 2, HL_KIND_RULES = 4 };

// The kind of a whole reply by its byte at offset 4: 'C', 'm' and 'I' info, 'D' players,
// 'E' rules; HL_KIND_NONE for anything else or a reply too short to hold a type.
HLReplyKind HL_replyKind(const char* bytes, size_t length);

// Hands a whole reply's texts and rows to sink, then calls sink.accepted(). Reads only
// the length bytes given; items that the bytes cut short are left out. Answers 0, having
// touched nothing, when HL_replyKind finds no kind.
int HL_parseReply(const char* bytes, size_t length, ReplySink& sink);

// What one query has taken in so far.
struct HLQueryState {
    unsigned kindsTaken;  // HLReplyKind bits of the replies already shown
    int answered;         // the server has answered: later unknown datagrams are ignored
    int challengeRounds;  // re-requests sent with a challenge
    char lastChallenge[4];
    HLSplitReply split;   // replies arriving in fragments
};

// Frees what the state holds and starts it afresh for a new query.
void HL_resetQueryState(HLQueryState& state);

enum HLTakeResult {
    HL_REFUSED,     // not a reply: nothing touched
    HL_TAKEN,       // shown, or kept as a fragment; sink.accepted() was called
    HL_IGNORED,     // a reply already shown, a stray fragment or an unknown datagram after
                    // the server answered: nothing touched
    HL_CHALLENGED,  // a challenge: the requests of HL_challengeRequests go out next;
                    // sink.accepted() was called
};

// Takes one datagram of a query: a whole reply of a kind not shown yet, a fragment of a
// split reply (parsed once all its fragments are in), or a challenge.
HLTakeResult HL_takeDatagram(HLQueryState& state, const char* bytes, size_t length, ReplySink& sink);

// One request datagram built at run time.
struct HLRequest {
    char bytes[29];
    int length;
};
enum { HL_MAX_CHALLENGE_ROUNDS = 3 };

// The requests that answer a challenge datagram (HL_CHALLENGED): the current info,
// players and rules requests carrying the challenge, for each kind not shown yet. Counts
// the round; answers how many requests it wrote into out: 0 for the challenge the last
// round carried already, and once the rounds are used up.
int HL_challengeRequests(HLQueryState& state, const char* bytes, size_t length, HLRequest out[3]);

// The Time column text of a player's time on the server in seconds: "%01d:%02d:%02d".
void HL_formatTime(char* dst, size_t size, float seconds);

// Orders two players-list cells: Time and Player as text with ASCII case ignored, Score
// by the leading numbers.
int HL_compareCells(char* a, char* b, int column, int order);

#endif
