// What the query of an instance has taken in so far, for the games whose answer comes in
// several datagrams. Pure code.
#ifndef FRAGSCOPE_QUERY_PROGRESS_H
#define FRAGSCOPE_QUERY_PROGRESS_H

#include "games/halflife/halflife_reply.h"
#include "games/unreal/unreal_reply.h"

struct QueryProgress {
    HLQueryState halfLife;
    UTQueryState unreal;
};

// Gives back what a query kept (fragments of a split reply) and starts afresh.
inline void resetQueryProgress(QueryProgress& progress) {
    HL_resetQueryState(progress.halfLife);
    UT_resetQueryState(progress.unreal);
}

#endif
