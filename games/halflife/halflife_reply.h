// Half Life info, players and rules replies, read without sockets or windows. Pure code.
#ifndef FRAGSCOPE_HALFLIFE_REPLY_H
#define FRAGSCOPE_HALFLIFE_REPLY_H

#include <stddef.h>
#include <stdint.h>

#include "games/reply_sink.h"

// The three requests, each with its terminating zero, sent in this order.
extern const char HL_INFO_REQUEST[10];
extern const char HL_PLAYERS_REQUEST[13];
extern const char HL_RULES_REQUEST[11];

// Reads little-endian fields and zero-terminated strings from the bytes received.
// A read past the end latches failure and answers 0 or "", so a walk can read a whole
// record and check ok() once afterwards.
class ByteCursor {
public:
    ByteCursor(const char* bytes, size_t length, size_t offset)
        : bytes_(bytes), length_(length), offset_(offset), ok_(1) {}
    int ok() const { return ok_; }
    unsigned readByte();
    void skip(size_t count);
    // A string counts only when its terminating zero was received.
    const char* readString();
    int32_t readInt32();
    float readFloat();

private:
    int fits(size_t count);
    uint32_t readUint32();
    const char* bytes_;
    size_t length_;
    size_t offset_;
    int ok_;
};

// Classifies a reply by its byte at offset 4 ('C' info, 'D' players, 'E' rules) and hands
// its texts and rows to sink, then calls sink.accepted(). Reads only the length bytes
// given; items that the bytes cut short are left out. Answers 0, having touched nothing,
// for any other type byte or a reply too short to hold one.
int HL_parseReply(const char* bytes, size_t length, ReplySink& sink);

// The Time column text of a player's time on the server in seconds: "%01d:%02d:%02d".
void HL_formatTime(char* dst, size_t size, float seconds);

// Orders two players-list cells: Time and Player as text with ASCII case ignored, Score
// by the leading numbers.
int HL_compareCells(char* a, char* b, int column, int order);

#endif
