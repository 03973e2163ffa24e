// Half Life info, players and rules queries.
//
// Requests, each with its terminating zero:
//   ff ff ff ff "info" 0a 00        ff ff ff ff "players" 0a 00        ff ff ff ff "rules" 0a 00
// Replies, one datagram each, told apart by the byte at offset 4 (the first four are not examined):
//   ff ff ff ff 'C' "10.0.0.5:27015" 00 "Crossfire Club" 00 "crossfire" 00 "valve" 00 "Half-Life" 00
//       <players> <max players> ...
//   ff ff ff ff 'D' <n> { <index> "Gordon" 00 <score: int32 LE> <time in seconds: float32 LE> } x n
//   ff ff ff ff 'E' <c> <unused> "mp_timelimit" 00 "30" 00 "mp_fraglimit" 00 "50" 00 ...
// A rules reply is read for c / 2 - 1 pairs.
#include "games/halflife/halflife_reply.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "core/text.h"

const char HL_INFO_REQUEST[10] = {'\xff', '\xff', '\xff', '\xff', 'i', 'n', 'f', 'o', '\n', '\0'};
const char HL_PLAYERS_REQUEST[13] = {'\xff', '\xff', '\xff', '\xff', 'p', 'l', 'a', 'y', 'e', 'r', 's', '\n', '\0'};
const char HL_RULES_REQUEST[11] = {'\xff', '\xff', '\xff', '\xff', 'r', 'u', 'l', 'e', 's', '\n', '\0'};

enum { HL_TYPE_OFFSET = 4, HL_BODY_OFFSET = 5, HL_HOSTNAME_CHARS = 64 };

int ByteCursor::fits(size_t count) {
    if (!ok_ || offset_ > length_ || count > length_ - offset_) ok_ = 0;
    return ok_;
}

unsigned ByteCursor::readByte() {
    if (!fits(1)) return 0;
    return (unsigned char)bytes_[offset_++];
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

static void readInfo(ByteCursor& cursor, ReplySink& sink) {
    static const char* const ROW_NAMES[3] = {"_MAP", "_GAMEDIR", "_GAME"};
    cursor.readString();  // the server's address, not shown
    const char* hostName = cursor.readString();
    if (cursor.ok()) sink.setHostName(hostName, HL_HOSTNAME_CHARS);
    for (int i = 0; i < 3; i++) {
        const char* value = cursor.readString();
        if (cursor.ok()) sink.addRule(ROW_NAMES[i], value);
    }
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
    int count = (int)cursor.readByte();
    cursor.skip(1);  // not used: the pairs begin at offset 7
    for (int pairs = count / 2 - 1; pairs > 0; pairs--) {
        const char* name = cursor.readString();
        const char* value = cursor.readString();
        if (!cursor.ok()) return;  // a pair the datagram cuts short is left out
        sink.addRule(name, value);
    }
}

int HL_parseReply(const char* bytes, size_t length, ReplySink& sink) {
    if (bytes == NULL || length <= HL_TYPE_OFFSET) return 0;
    char type = bytes[HL_TYPE_OFFSET];
    if (type != 'C' && type != 'D' && type != 'E') return 0;
    ByteCursor cursor(bytes, length, HL_BODY_OFFSET);
    if (type == 'C') readInfo(cursor, sink);
    if (type == 'D') readPlayers(cursor, sink);
    if (type == 'E') readRules(cursor, sink);
    sink.accepted();
    return 1;
}

int HL_compareCells(char* a, char* b, int column, int order) {
    if (column == 0 || column == 2) return order * compareNoCase(a, b);
    if (column == 1) {
        return order * compareLeadingInts(a, b);
    }
    return 0;
}
