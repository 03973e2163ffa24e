// Where a pure reply parser puts what it reads. Each module's Winsock shell implements
// it over the instance and its two lists; tests implement it with plain containers.
// Pure code: no Windows headers.
#ifndef FRAGSCOPE_REPLY_SINK_H
#define FRAGSCOPE_REPLY_SINK_H

#include <stddef.h>

class ReplySink {
public:
    // The reply has passed validation: the shell clears the status and shows the ping.
    virtual void accepted() = 0;
    // Texts of the panel; the sink copies at most maxChars characters.
    virtual void setHostName(const char* text, size_t maxChars) = 0;
    virtual void setMaxPlayers(const char* text, size_t maxChars) = 0;
    virtual void setPlayerCount(const char* text) = 0;
    // Rows of the two lists; the sink copies the texts.
    virtual void addRule(const char* name, const char* value) = 0;
    virtual void addPlayer(const char* first, const char* second, const char* third) = 0;

protected:
    ~ReplySink() {}
};

#endif
