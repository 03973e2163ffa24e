// The browser's side of the plug-in interface that the viewer offers: its function
// table, with an allocator of its own that counts the blocks the plug-in holds.
#ifndef FRAGSCOPE_VIEWER_HOST_TABLE_H
#define FRAGSCOPE_VIEWER_HOST_TABLE_H

#include "core/npapi.h"

// Fills every entry of the table and states version (major high byte, minor low byte).
void fillHostTable(NPNetscapeFuncs* table, uint16_t version);

// Blocks handed out by NPN_MemAlloc and not yet given back through NPN_MemFree.
long hostBlocksOutstanding(void);

#endif
