// What every fuzz target checks besides "no crash": texts handed on are terminated within
// their limit, and a parse never hands on more rows than the bytes it read can hold.
// A broken invariant prints what broke and aborts, which libFuzzer reports as a finding.
#ifndef FRAGSCOPE_FUZZ_CHECK_H
#define FRAGSCOPE_FUZZ_CHECK_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "games/reply_sink.h"

#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            fprintf(stderr, "invariant broken at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
            abort();                                                                       \
        }                                                                                  \
    } while (0)

// The length of a text that must end within limit characters; aborts otherwise. Reading
// it byte by byte lets AddressSanitizer see any text that runs off its buffer.
inline size_t checkedLength(const char* text, size_t limit) {
    FUZZ_CHECK(text != NULL);
    size_t n = 0;
    while (text[n] != '\0') {
        n++;
        FUZZ_CHECK(n <= limit);
    }
    return n;
}

// The reply as the shell's receive buffer holds it: the bytes in a heap block of exactly
// their size plus the zero that always follows them, so a read past it is caught.
struct FuzzBuffer {
    FuzzBuffer(const unsigned char* data, size_t size) : bytes(new char[size + 1]), length(size) {
        if (size != 0) memcpy(bytes, data, size);
        bytes[size] = '\0';
    }
    ~FuzzBuffer() { delete[] bytes; }
    FuzzBuffer(const FuzzBuffer&) = delete;
    FuzzBuffer& operator=(const FuzzBuffer&) = delete;
    char* bytes;
    size_t length;
};

// A sink that checks what a parser hands it and keeps copies of the rows, as the lists do.
// textLimit bounds every text of a row; the panel texts have the limits of the instance's
// fields (host name 127, maximum players 15, player count 7 characters).
class CheckingSink : public ReplySink {
public:
    explicit CheckingSink(size_t textLimit) : textLimit_(textLimit), acceptedCount(0) {}
    void accepted() { acceptedCount++; }
    void setHostName(const char* text, size_t maxChars) {
        FUZZ_CHECK(maxChars <= 127);
        checkedLength(text, textLimit_);
    }
    void setMaxPlayers(const char* text, size_t maxChars) {
        FUZZ_CHECK(maxChars <= 15);
        checkedLength(text, textLimit_);
    }
    void setPlayerCount(const char* text) { checkedLength(text, 7); }
    void addRule(const char* name, const char* value) {
        rules.push_back({take(name), take(value)});
    }
    void addPlayer(const char* first, const char* second, const char* third) {
        players.push_back({take(first), take(second), take(third)});
    }

    std::string take(const char* text) { return std::string(text, checkedLength(text, textLimit_)); }

    size_t textLimit_;
    int acceptedCount;
    std::vector<std::vector<std::string>> rules;
    std::vector<std::vector<std::string>> players;
};

// Sorts a list's rows by one column with the module's comparison, as the list view does
// through copies of the cell texts: the comparison may rewrite them.
template <typename Compare>
void sortColumnCopies(const std::vector<std::vector<std::string>>& rows, size_t column, int order, Compare compare) {
    for (size_t i = 1; i < rows.size() && i < 64; i++) {
        std::vector<char> a(rows[i - 1][column].begin(), rows[i - 1][column].end());
        std::vector<char> b(rows[i][column].begin(), rows[i][column].end());
        a.push_back('\0');
        b.push_back('\0');
        int result = compare(a.data(), b.data(), (int)column, order);
        FUZZ_CHECK(result >= -1 && result <= 1);
        checkedLength(a.data(), a.size() - 1);
        checkedLength(b.data(), b.size() - 1);
    }
}

#endif
