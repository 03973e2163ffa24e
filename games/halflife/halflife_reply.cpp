// Half Life info, players and rules queries, in both protocols a server may speak.
//
// Legacy requests, each with its terminating zero:
//   ff ff ff ff "info" 0a 00        ff ff ff ff "players" 0a 00        ff ff ff ff "rules" 0a 00
// Current requests: ff ff ff ff "TSource Engine Query" 00, and players ('U') and rules ('V')
// asking for a challenge with ff ff ff ff; the server answers those with
//   ff ff ff ff 'A' <challenge: 4 bytes>
// and the requests go again carrying the challenge (the info request with it appended).
// Replies, told apart by the byte at offset 4 (the first four are not examined):
//   ff ff ff ff 'C' "10.0.0.5:27015" 00 "Crossfire Club" 00 "crossfire" 00 "valve" 00 "Half-Life" 00
//       <players> <max players> ...                        ('m': the same layout)
//   ff ff ff ff 'I' <protocol> "Crossfire Club" 00 "crossfire" 00 "valve" 00 "Half-Life" 00
//       <application: int16 LE> <players> <max players> ...
//   ff ff ff ff 'D' <n> { <index> "Gordon" 00 <score: int32 LE> <time in seconds: float32 LE> } x n
//   ff ff ff ff 'E' <count of pairs: int16 LE> "mp_timelimit" 00 "30" 00 "mp_fraglimit" 00 "50" 00 ...
// A reply too long for one datagram comes in fragments headed fe ff ff ff (halflife_split.cpp).
#include "games/halflife/halflife_reply.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/text.h"

const char HL_INFO_REQUEST[10] = {'\xff', '\xff', '\xff', '\xff', 'i', 'n', 'f', 'o', '\n', '\0'};
const char HL_PLAYERS_REQUEST[13] = {'\xff', '\xff', '\xff', '\xff', 'p', 'l', 'a', 'y', 'e', 'r', 's', '\n', '\0'};
const char HL_RULES_REQUEST[11] = {'\xff', '\xff', '\xff', '\xff', 'r', 'u', 'l', 'e', 's', '\n', '\0'};
// The string literals carry the terminating zero, which goes out with the info request.
const char HL_SOURCE_INFO_REQUEST[25] = "\xff\xff\xff\xffTSource Engine Query";
const char HL_PLAYERS_CHALLENGE_REQUEST[9] = {'\xff', '\xff', '\xff', '\xff', 'U', '\xff', '\xff', '\xff', '\xff'};
const char HL_RULES_CHALLENGE_REQUEST[9] = {'\xff', '\xff', '\xff', '\xff', 'V', '\xff', '\xff', '\xff', '\xff'};

enum { HL_TYPE_OFFSET = 4, HL_BODY_OFFSET = 5, HL_CHALLENGE_SIZE = 9, HL_HOSTNAME_CHARS = 64 };

int ByteCursor::fits(size_t count) {
    if (!ok_ || offset_ > length_ || count > length_ - offset_) ok_ = 0;
    return ok_;
}

unsigned ByteCursor::readByte() {
    if (!fits(1)) return 0;
    return (unsigned char)bytes_[offset_++];
}

unsigned ByteCursor::readUint16() {
    if (!fits(2)) return 0;
    const unsigned char* p = (const unsigned char*)bytes_ + offset_;
    offset_ += 2;
    return (unsigned)p[0] | (unsigned)p[1] << 8;
}

void ByteCursor::skip(size_t count) {
    if (fits(count)) offset_ += count;
}

const char* ByteCursor::readString() {
    if (!fits(1)) return "";
    const char* start = bytes_ + offset_;
    const void* end = memchr(start, '\0', length_ - offset_);
    if (end == NULL) {
        ok_ = 0;
        return "";
    }
    offset_ += (size_t)((const char*)end - start) + 1;
    return start;
}

uint32_t ByteCursor::readUint32() {
    if (!fits(4)) return 0;
    const unsigned char* p = (const unsigned char*)bytes_ + offset_;
    offset_ += 4;
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

int32_t ByteCursor::readInt32() { return (int32_t)readUint32(); }

float ByteCursor::readFloat() {
    uint32_t bits = readUint32();
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// Truncates toward zero; a time that no int can hold (a damaged or hostile reply) is
// clamped instead of being converted with undefined behaviour.
static int secondsToInt(float seconds) {
    if (seconds != seconds) return 0;
    if (seconds >= 2147483647.0f) return INT_MAX;
    if (seconds <= -2147483648.0f) return INT_MIN;
    return (int)seconds;
}

void HL_formatTime(char* dst, size_t size, float seconds) {
    if (dst == NULL || size == 0) return;
    int t = secondsToInt(seconds);
    snprintf(dst, size, "%01d:%02d:%02d", t / 3600, (t / 60) % 60, t % 60);
}

// The info reply's rows and texts. The legacy layout ('C', 'm') begins with the server's
// address and has the number of players right after the game; the current one ('I')
// begins with a protocol byte and has a 16-bit application number before it.
static void readInfo(ByteCursor& cursor, char type, ReplySink& sink) {
    static const char* const ROW_NAMES[3] = {"_MAP", "_GAMEDIR", "_GAME"};
    if (type == 'I')
        cursor.skip(1);       // the protocol
    else
        cursor.readString();  // the server's address, not shown
    const char* hostName = cursor.readString();
    if (cursor.ok()) sink.setHostName(hostName, HL_HOSTNAME_CHARS);
    for (int i = 0; i < 3; i++) {
        const char* value = cursor.readString();
        if (cursor.ok()) sink.addRule(ROW_NAMES[i], value);
    }
    if (type == 'I') cursor.skip(2);  // the application number
    cursor.skip(1);  // the number of players: the players reply gives it
    unsigned maxPlayers = cursor.readByte();
    if (!cursor.ok()) return;
    char text[12];
    formatInt(text, sizeof text, (int32_t)maxPlayers);
    sink.setMaxPlayers(text, sizeof text - 1);
}

static void readPlayers(ByteCursor& cursor, ReplySink& sink) {
    unsigned count = cursor.readByte();
    if (!cursor.ok()) return;
    char text[16];
    formatInt(text, sizeof text, (int32_t)count);
    sink.setPlayerCount(text);
    for (unsigned i = 0; i < count; i++) {
        cursor.skip(1);  // the player's index
        const char* name = cursor.readString();
        int32_t score = cursor.readInt32();
        float seconds = cursor.readFloat();
        if (!cursor.ok()) return;  // a record the datagram cuts short is left out
        char timeText[32], scoreText[16];
        HL_formatTime(timeText, sizeof timeText, seconds);
        formatInt(scoreText, sizeof scoreText, score);
        sink.addPlayer(timeText, scoreText, name);
    }
}

static void readRules(ByteCursor& cursor, ReplySink& sink) {
    unsigned count = cursor.readUint16();  // of name and value pairs
    for (unsigned pairs = count; pairs > 0; pairs--) {
        const char* name = cursor.readString();
        const char* value = cursor.readString();
        if (!cursor.ok()) return;  // a pair the datagram cuts short, and all after it, are left out
        sink.addRule(name, value);
    }
}

HLReplyKind HL_replyKind(const char* bytes, size_t length) {
    if (bytes == NULL || length <= HL_TYPE_OFFSET) return HL_KIND_NONE;
    switch (bytes[HL_TYPE_OFFSET]) {
        case 'C':
        case 'm':
        case 'I': return HL_KIND_INFO;
        case 'D': return HL_KIND_PLAYERS;
        case 'E': return HL_KIND_RULES;
        default: return HL_KIND_NONE;
    }
}

int HL_parseReply(const char* bytes, size_t length, ReplySink& sink) {
    HLReplyKind kind = HL_replyKind(bytes, length);
    if (kind == HL_KIND_NONE) return 0;
    ByteCursor cursor(bytes, length, HL_BODY_OFFSET);
    if (kind == HL_KIND_INFO) readInfo(cursor, bytes[HL_TYPE_OFFSET], sink);
    if (kind == HL_KIND_PLAYERS) readPlayers(cursor, sink);
    if (kind == HL_KIND_RULES) readRules(cursor, sink);
    sink.accepted();
    return 1;
}

void HL_resetQueryState(HLQueryState& state) {
    HL_freeSplitReply(state.split);
    memset(&state, 0, sizeof state);
}

static int isChallenge(const char* bytes, size_t length) {
    return length >= HL_CHALLENGE_SIZE && bytes[HL_TYPE_OFFSET] == 'A';
}

// A whole reply, from one datagram or put together from fragments.
static HLTakeResult takeWhole(HLQueryState& state, const char* bytes, size_t length, ReplySink& sink) {
    HLReplyKind kind = HL_replyKind(bytes, length);
    if (kind == HL_KIND_NONE) return state.answered ? HL_IGNORED : HL_REFUSED;
    if (state.kindsTaken & kind) return HL_IGNORED;  // a server speaking both protocols answers twice
    HL_parseReply(bytes, length, sink);
    state.kindsTaken |= kind;
    state.answered = 1;
    return HL_TAKEN;
}

static HLTakeResult takeFragment(HLQueryState& state, const char* bytes, size_t length, ReplySink& sink) {
    size_t wholeLength = 0;
    int kept = 0;
    char* whole = HL_addFragment(state.split, bytes, length, &wholeLength, &kept);
    if (whole != NULL) {
        HLTakeResult result = takeWhole(state, whole, wholeLength, sink);
        free(whole);
        return result;
    }
    if (!kept) return state.answered ? HL_IGNORED : HL_REFUSED;
    state.answered = 1;
    sink.accepted();
    return HL_TAKEN;
}

HLTakeResult HL_takeDatagram(HLQueryState& state, const char* bytes, size_t length, ReplySink& sink) {
    if (bytes == NULL) return HL_REFUSED;
    if (HL_isFragment(bytes, length)) return takeFragment(state, bytes, length, sink);
    if (isChallenge(bytes, length)) {
        state.answered = 1;
        sink.accepted();
        return HL_CHALLENGED;
    }
    return takeWhole(state, bytes, length, sink);
}

static HLRequest challengeRequest(const char* request, size_t size, const char* challenge) {
    HLRequest out;
    memcpy(out.bytes, request, size);
    memcpy(out.bytes + size, challenge, 4);
    out.length = (int)size + 4;
    return out;
}

int HL_challengeRequests(HLQueryState& state, const char* bytes, size_t length, HLRequest out[3]) {
    if (bytes == NULL || !isChallenge(bytes, length) || state.challengeRounds >= HL_MAX_CHALLENGE_ROUNDS) return 0;
    const char* challenge = bytes + HL_BODY_OFFSET;
    // Each request that asked for a challenge gets one: the requests went out with it already.
    if (state.challengeRounds > 0 && memcmp(state.lastChallenge, challenge, 4) == 0) return 0;
    state.challengeRounds++;
    memcpy(state.lastChallenge, challenge, 4);
    int count = 0;
    if (!(state.kindsTaken & HL_KIND_INFO))
        out[count++] = challengeRequest(HL_SOURCE_INFO_REQUEST, sizeof HL_SOURCE_INFO_REQUEST, challenge);
    if (!(state.kindsTaken & HL_KIND_PLAYERS))
        out[count++] = challengeRequest(HL_PLAYERS_CHALLENGE_REQUEST, 5, challenge);
    if (!(state.kindsTaken & HL_KIND_RULES))
        out[count++] = challengeRequest(HL_RULES_CHALLENGE_REQUEST, 5, challenge);
    return count;
}

int HL_compareCells(char* a, char* b, int column, int order) {
    if (column == 0 || column == 2) return order * compareNoCase(a, b);
    if (column == 1) {
        return order * compareLeadingInts(a, b);
    }
    return 0;
}
